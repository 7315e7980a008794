#pragma once

#include <QList>
#include <QObject>

namespace zarvik {

class DataSet;
class DataSource;
class Field;

// An observer of a data set, reached through a data source. Controls and documents derive
// from it. The data set calls these directly (not through queued signals), so updateData may
// throw to refuse a value and stop the operation that asked for it.
class DataLink {
public:
    DataLink() = default;
    virtual ~DataLink();
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_source; }
    DataSet* dataSet() const;
    bool active() const; // bound to an open data set

    virtual void activeChanged() {}
    virtual void dataSetChanged() {}      // rows re-read, filtered, sorted, inserted, removed
    virtual void dataSetScrolled() {}     // the current row moved
    virtual void recordChanged(Field*) {} // a value of the current row changed
    virtual void editingChanged() {}      // browse <-> edit/insert
    virtual void updateData() {}          // write what the control holds into the row

private:
    DataSource* m_source = nullptr;
};

// The link between data-aware controls and one data set.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr, DataSet* dataSet = nullptr);
    ~DataSource() override;

    DataSet* dataSet() const { return m_dataSet; }
    void setDataSet(DataSet* dataSet);
    const QList<DataLink*>& links() const { return m_links; }

private:
    friend class DataLink;
    friend class DataSet;
    DataSet* m_dataSet = nullptr;
    QList<DataLink*> m_links;
};

} // namespace zarvik
