#pragma once

#include "data/DataSource.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

namespace zarvik {

class DataSet;

// One column of a grid: a field, its title and the title's alignment.
struct GridColumn {
    QString fieldName;
    QString title;
    Qt::Alignment titleAlignment = Qt::AlignCenter;
    int width = 0; // 0: the grid decides
};

// The rows of a data set as a table model: the rows that pass the filter, in sort order, the
// new row included while inserting. The vertical header is the row indicator.
class DataSetModel : public QAbstractTableModel, public DataLink {
    Q_OBJECT
public:
    explicit DataSetModel(QObject* parent = nullptr);
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return m_columns; }
    int fieldIndex(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

signals:
    void currentRowChanged(int row);

protected:
    void activeChanged() override { rebuild(); }
    void dataSetChanged() override { rebuild(); }
    void dataSetScrolled() override;
    void recordChanged(Field*) override;
    void editingChanged() override { rebuild(); }

private:
    void rebuild();
    QList<GridColumn> m_columns;
    QList<int> m_fieldIndex;
    int m_rows = 0;
};

// A read-only grid over a data source: title row, row indicator, whole-row selection,
// clickable titles. Painting of data cells can be taken over through drawColumnCell, which
// may change the option and paint the standard cell with defaultDrawColumnCell.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);
    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_model->dataSource(); }
    void setColumns(const QList<GridColumn>& columns);
    DataSetModel* dataModel() const { return m_model; }

    std::function<void(QPainter*, QStyleOptionViewItem&, const QModelIndex&)> drawColumnCell;
    void defaultDrawColumnCell(QPainter* p, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const;

signals:
    void titleClick(int column);

private:
    void followDataSet(int row);
    DataSetModel* m_model;
    bool m_syncing = false;
};

} // namespace zarvik
