#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <initializer_list>

namespace zarvik {

class Connection;
class DataSet;
class Tdm;

// The database menu's maintenance commands: backup, restore and emptying followed by
// compaction. They work on the data module's connection and data sets and on the database file
// beside the executable. The register window raises them through its signals.
class Maintenance : public QObject {
    Q_OBJECT
public:
    explicit Maintenance(Tdm& module, QObject* parent = nullptr);

    // Writes a compacted copy of the database and moves it over the database's name, after a
    // safety copy of the database to path + ".bak". True when the compacted file has replaced
    // the database. The data module's connection must be closed.
    bool CompactAndRepair(const QString& path, const QString& password);

    // The program folder, as the empty command last took it.
    QString monChemain;

public slots:
    void N16Click(); // backup to a file the clerk names
    void N17Click(); // restore from a backup copy
    void N19Click(); // empty the register, then compact the file

private:
    QStringList connectionParams() const;
    // Tests the restore work copy through a second connection made from the main one's
    // parameters: password, integrity, and the five tables with their fields.
    // A work copy refused for its schema gives the Arabic reason.
    bool testWorkCopy(const QString& workCopy, QString* reason) const;
    // True, after telling the clerk, while an import pass holds the database's writes.
    bool refusedDuringImport() const;
    // Deletes the rows of BenefisTable that pass its filter, in one transaction.
    void deleteShownBeneficiaries();
    void openDataSets(std::initializer_list<DataSet*> sets);
    Tdm& m_dm;
};

// The program-wide maintenance commands, beside the data module.
extern Maintenance* maintenance;

} // namespace zarvik
