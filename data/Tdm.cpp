/*
 * Builds the data module: one connection, table data sets over the schema's tables with their key
 * fields, the data sources bound to them, and edit masks on some Benefis fields. It then connects
 * to the database file that the location names and opens the data sets. Each constructor creates
 * every component before connecting, so the component pointers exist even when the file is missing
 * or the connection fails. Such failures are reported through a dialog message instead of being
 * thrown.
 */
#include "data/Tdm.h"

#include "data/DatabaseError.h"
#include "data/Dialogs.h"
#include "data/Password.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zarvik {

// Starts null. The destructor resets it when it names the module being destroyed.
Tdm* dm = nullptr;

// Only an open dialog passes selectedFilter on. A cancelled dialog leaves fileName at the last
// confirmed name.
bool FileDialog::execute(const QString& selectedFilter) {
    const QString chosen = mode == Open ? dialogs().openFileName(filter, selectedFilter)
                                        : dialogs().saveFileName(filter);
    if (chosen.isEmpty())
        return false;
    fileName = chosen;
    return true;
}

namespace {

// Each table data set reads every column and writes back to the same table. Its field definitions
// come from the schema, and its keys are a semicolon list such as "Num;Num_EXNais;Categ".
DataSet* tableQuery(Connection* c, const QString& name, const QString& table, const QString& keys,
                    QObject* parent) {
    auto* ds = new DataSet(c, name, parent);
    ds->setSql(QStringLiteral("SELECT * FROM %1").arg(table));
    ds->setUpdateTable(table);
    ds->setFieldDefs(Schema::fields(table));
    ds->setKeyFields(keys);
    return ds;
}

} // namespace

// m_location is computed from m_programDir. This works because m_programDir is declared before it
// in the class and so is already set.
Tdm::Tdm(const QString& programDir, QObject* parent)
    : QObject(parent), m_programDir(programFolder(programDir)),
      m_location(DatabaseLocation::resolve(m_programDir)) {
    createComponents();
    DataModuleCreate();
}

Tdm::Tdm(const QString& programDir, const DatabaseLocation& location, QObject* parent)
    : QObject(parent), m_programDir(programFolder(programDir)), m_location(location) {
    createComponents();
    DataModuleCreate();
}

void Tdm::createComponents() {
    setObjectName(QStringLiteral("dm"));
    NewconnectionConnection = new Connection(this);
    NewconnectionConnection->setObjectName(QStringLiteral("NewconnectionConnection"));

    BenefisTable =
        tableQuery(NewconnectionConnection, QStringLiteral("BenefisTable"),
                   QStringLiteral("Benefis"), QStringLiteral("Num;Num_EXNais;Categ"), this);
    CategorieTable = tableQuery(NewconnectionConnection, QStringLiteral("CategorieTable"),
                                QStringLiteral("Categorie"), QStringLiteral("Categ"), this);
    EtablisTable = tableQuery(NewconnectionConnection, QStringLiteral("EtablisTable"),
                              QStringLiteral("etablis"), QStringLiteral("Libelle"), this);
    InfoTable = tableQuery(NewconnectionConnection, QStringLiteral("InfoTable"),
                           QStringLiteral("INFO"), QStringLiteral("NumMica"), this);
    RakmanaTable = tableQuery(NewconnectionConnection, QStringLiteral("RakmanaTable"),
                              QStringLiteral("rakmana"), QStringLiteral("ideleve"), this);
    // This overrides the identifier's width for this data set only. The import's width check reads
    // FDTable1, whose width is set to 20 below.
    RakmanaTable->setFieldSize(QStringLiteral("ideleve"), 16);

    // A table-mode data set on rakmana, ordered by ideleve. The digitization import writes through
    // it.
    FDTable1 = new DataSet(NewconnectionConnection, QStringLiteral("FDTable1"), this);
    FDTable1->setTableName(QStringLiteral("rakmana"));
    FDTable1->setFieldDefs(Schema::fields(QStringLiteral("rakmana")));
    FDTable1->setFieldSize(QStringLiteral("ideleve"), 20);
    FDTable1->setKeyFields(QStringLiteral("ideleve"));
    FDTable1->setIndexFieldNames(QStringLiteral("ideleve"));

    FDQuery1 = new DataSet(NewconnectionConnection, QStringLiteral("FDQuery1"), this);
    FDCommand1 = new Command(NewconnectionConnection, this);
    FDCommand1->setObjectName(QStringLiteral("FDCommand1"));

    BenefisTable->fieldByName(QStringLiteral("DateN_B"))->editMask =
        QStringLiteral("!99/99/0000;1;_");
    BenefisTable->fieldByName(QStringLiteral("numidscol"))->editMask =
        QStringLiteral("9999999999999999;1;_");
    BenefisTable->fieldByName(QStringLiteral("Numidwassi"))->editMask =
        QStringLiteral("999999999999999999;1;_");
    BenefisTable->fieldByName(QStringLiteral("cleccp"))->editMask = QStringLiteral("!99;1;_");
    BenefisTableNum_ccp = BenefisTable->fieldByName(QStringLiteral("Num_ccp"));

    dsbenefis = new DataSource(this, BenefisTable);
    dsbenefis->setObjectName(QStringLiteral("dsbenefis"));
    dscategorie = new DataSource(this, CategorieTable);
    dscategorie->setObjectName(QStringLiteral("dscategorie"));
    dsetablis = new DataSource(this, EtablisTable);
    dsetablis->setObjectName(QStringLiteral("dsetablis"));
    DataSource1 = new DataSource(this, RakmanaTable);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
}

// QObject deletes the children only after this body runs, so the connection is closed before the
// data sets go.
Tdm::~Tdm() {
    // Rows still being edited are dropped with the data sets; nothing is stored at exit.
    NewconnectionConnection->close();
    if (dm == this)
        dm = nullptr;
}

QString Tdm::databasePath() const {
    return m_location.databasePath();
}

// For example "C:\app" becomes "C:/app/"; an empty argument uses the executable's folder.
QString Tdm::programFolder(const QString& programDir) {
    QString dir = programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir;
    dir = QDir::fromNativeSeparators(dir);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

// Gives the path that a module built for programDir would use, without building one.
QString Tdm::databasePathIn(const QString& programDir) {
    return DatabaseLocation::resolve(programFolder(programDir)).databasePath();
}

void Tdm::openDataSets() {
    BenefisTable->open();
    CategorieTable->open();
    EtablisTable->open();
    InfoTable->open();
    RakmanaTable->open();
}

// Can run again on a live module: it closes the connection and clears its parameters before
// setting them, so no parameter of an earlier call lingers.
void Tdm::DataModuleCreate() {
    const QString path = databasePath();
    // A missing file returns before any connection attempt, so the data sets stay closed.
    if (!QFileInfo::exists(path)) {
        // An installed program whose data folder could not be prepared also says why.
        const QString reason = m_location.preparationError();
        dialogs().message(QStringLiteral("DB file not found:\r\n") +
                          QDir::toNativeSeparators(path) +
                          (reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason));
        return;
    }
    try {
        Connection* c = NewconnectionConnection;
        c->close();
        c->params().clear();
        c->params() << QStringLiteral("DriverID=SQLite") << QStringLiteral("Database=") + path
                    << QStringLiteral("Password=") + password::configured();
        c->loginPrompt = false;
        // If opening throws, the data sets not yet reached stay closed and the error is shown
        // together with the path.
        c->open();
        openDataSets();
    } catch (const DatabaseError& e) {
        dialogs().message(QStringLiteral("Connection error:\r\n") + e.message() +
                          QStringLiteral("\r\n\r\nDBPath=") + QDir::toNativeSeparators(path));
    }
}

} // namespace zarvik
