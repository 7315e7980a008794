#pragma once

#include "data/Connection.h"
#include "data/DataSet.h"
#include "data/DataSource.h"
#include "data/DatabaseLocation.h"

#include <QObject>

namespace zarvik {

// A shared file dialog component: its filter, and the name the user chose last.
class FileDialog {
public:
    enum Mode { Open, Save };
    FileDialog(Mode mode, const QString& filter) : mode(mode), filter(filter) {}
    Mode mode;
    QString filter;
    QString fileName;
    // True when the user confirmed a name. An open dialog starts on the entry of its filter
    // whose pattern is selectedFilter (such as "*.xlsx"), keeping the others in the list.
    bool execute(const QString& selectedFilter = QString());
};

// The data module: the connection, every data set and data source, and the shared components.
// One instance, dm, lives from start-up to the end of the process.
class Tdm : public QObject {
    Q_OBJECT
public:
    // programDir: the folder of the executable (tests give their own); empty for the real one.
    // The database's place follows from it by the rule of DatabaseLocation.
    explicit Tdm(const QString& programDir = QString(), QObject* parent = nullptr);
    // The database where location says (tests of the rule).
    Tdm(const QString& programDir, const DatabaseLocation& location, QObject* parent = nullptr);
    ~Tdm() override;

    void DataModuleCreate();

    QString programDir() const { return m_programDir; } // ends with a separator
    // Where the database lives; the maintenance files and the safety copies lie beside it.
    const DatabaseLocation& location() const { return m_location; }
    QString databaseFolder() const { return m_location.folder(); } // ends with a separator
    QString databasePath() const;
    // The program folder (ending with a separator) and the database file for a programDir as
    // the constructor takes it: empty for the executable's folder.
    static QString programFolder(const QString& programDir);
    static QString databasePathIn(const QString& programDir);
    // Opens the five data sets of the start-up in their order.
    void openDataSets();

    Connection* NewconnectionConnection;
    DataSet* BenefisTable;
    DataSet* CategorieTable;
    DataSet* EtablisTable;
    DataSet* InfoTable;
    DataSet* RakmanaTable;
    DataSet* FDTable1;
    DataSet* FDQuery1;
    Command* FDCommand1;

    DataSource* dsbenefis;
    DataSource* dscategorie;
    DataSource* dsetablis;
    DataSource* DataSource1;

    Field* BenefisTableNum_ccp;

    FileDialog OpenDialog1{FileDialog::Open, QStringLiteral("*.xls||*.xlsx")};
    FileDialog SaveDialog1{FileDialog::Save, QString()};
    FileDialog SaveDialog2{FileDialog::Save, QStringLiteral("excel|*.xlsx")};

private:
    void createComponents();
    QString m_programDir;
    DatabaseLocation m_location;
};

// The program-wide data module.
extern Tdm* dm;

} // namespace zarvik
