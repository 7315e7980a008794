/*
 * Tests DataSet behaviour, mostly on the module's BenefisTable. It covers sort orders and filters,
 * the lazy eof and bof flags, and the edit, insert, post and cancel rules. It also checks the
 * exact SQL a post sends, cached updates, and how rows are told apart when their keys repeat.
 * Further tests cover the clean-up after a failed write, field validation, and notifications to
 * data links. init builds a fresh TestProgram for every test function, seeds five Benefis rows
 * before the start and points b at BenefisTable. cleanup destroys the program, so no test sees
 * another's changes. SqlTrace on the connection handle captures the statements that a test
 * compares as text.
 */
#include "TestSupport.h"
#include "data/DatabaseError.h"

#include <QFile>

using namespace zarvik;
using namespace zarvik::test;

class TestDataSet : public QObject {
    Q_OBJECT

    std::unique_ptr<TestProgram> program;
    // Not owned; valid only between init and cleanup.
    DataSet* b = nullptr;

    // Rows: (Num_Dosier, Nom_B, Remarque) in insertion order.
    void seed() {
        // Prenom_B p1 to p5 marks fetch order. Num_Dosier holds a NULL (p4) and a tie at 10 (p2,
        // p5), and Nom_B has alpha and Alpha, which differ only in case. These exercise the null,
        // tie and case rules of sorting.
        program->sql(QStringLiteral(
            "INSERT INTO Benefis (Num_EXNais, Categ, Num_Dosier, Nom_B, Prenom_B) VALUES "
            "('1','A',30,'Zed','p1'),('2','A',10,'alpha','p2'),('3','B',20,'Alpha','p3'),"
            "('4','B',NULL,'beta','p4'),('5','A',10,'gamma','p5');"));
    }
    // Reads the rows by view position through viewCount and valueAt, so the list follows the
    // current sort and filter without moving the cursor.
    QStringList column(const QString& field) {
        QStringList out;
        for (int i = 0; i < b->viewCount(); ++i)
            out.append(b->valueAt(i, b->fieldByName(field)->index()).toString());
        return out;
    }

private slots:
    // Seeding comes before start() so the data sets open already holding the five rows.
    void init() {
        program = std::make_unique<TestProgram>();
        seed();
        program->start();
        b = dm->BenefisTable;
    }
    void cleanup() { program.reset(); }

    // Worked example for "two keys": Categ ascending puts A (p1 30, p2 10, p5 10) before B (p3 20,
    // p4 NULL). Num_Dosier descending within each group gives p1, p2, p5, with the tie kept in
    // fetch order, then p3, p4, with NULL last when descending.
    void sortOrder_data() {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("bare name ascends, nulls first, ties in fetch order")
            << "Num_Dosier"
            << "Prenom_B" << QStringList{"p4", "p2", "p5", "p3", "p1"};
        QTest::newRow(":A ascends") << "Num_Dosier:A"
                                    << "Prenom_B" << QStringList{"p4", "p2", "p5", "p3", "p1"};
        QTest::newRow(":D descends, ties keep fetch order")
            << "Num_Dosier:D"
            << "Prenom_B" << QStringList{"p1", "p3", "p2", "p5", "p4"};
        // Case is ignored, so alpha and Alpha tie and keep fetch order, and Zed comes last instead
        // of first.
        QTest::newRow("text ignores case, stable")
            << "Nom_B"
            << "Nom_B" << QStringList{"alpha", "Alpha", "beta", "gamma", "Zed"};
        QTest::newRow("two keys") << "Categ;Num_Dosier:D"
                                  << "Prenom_B" << QStringList{"p1", "p2", "p5", "p3", "p4"};
        QTest::newRow("empty restores fetch order")
            << ""
            << "Prenom_B" << QStringList{"p1", "p2", "p3", "p4", "p5"};
    }
    void sortOrder() {
        QFETCH(QString, order);
        QFETCH(QString, field);
        QFETCH(QStringList, expected);
        b->setIndexFieldNames(order);
        QCOMPARE(column(field), expected);
    }

    // The cursor is on p5, which moves from position 5 to 3 under the new order but stays current.
    // An unknown field throws and leaves the previous order in force.
    void sortKeepsCurrentRowAndRefusesUnknownField() {
        b->last(); // p5
        b->setIndexFieldNames(QStringLiteral("Num_Dosier:A"));
        QCOMPARE(b->fieldByName("Prenom_B")->asString(), QStringLiteral("p5"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, b->setIndexFieldNames(QStringLiteral("Nope")));
        QCOMPARE(b->indexFieldNames(), QStringLiteral("Num_Dosier:A"));
    }

    // LIKE on the integer Num_Dosier matches 30 through '%3%'. Sorted ascending, the matches are
    // p2 (10), p3 (20) and p1 (30). Setting a filter alone leaves the count at 5 until
    // setFiltered(true).
    void filterOnDataSet() {
        b->setIndexFieldNames(QStringLiteral("Num_Dosier:A"));
        b->setFilter(QStringLiteral("Nom_B LIKE '%alp%' OR Num_Dosier LIKE '%3%'"));
        QCOMPARE(b->recordCount(), 5); // not yet switched on
        b->setFiltered(true);
        QCOMPARE(column("Prenom_B"), (QStringList{"p2", "p3", "p1"}));
        QCOMPARE(b->recNo(), 1);
        b->last();
        QCOMPARE(b->recNo(), 3);
        // A bad expression is refused and the filter in force stays.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, b->setFilter(QStringLiteral("Nom_B = 'x")));
        QCOMPARE(b->recordCount(), 3);
        // A filter replaced while filtering is on applies at once. With no match, recNo is 0 and
        // both ends are set.
        b->setFilter(QStringLiteral("Categ = 'Z'"));
        QCOMPARE(b->recordCount(), 0);
        QCOMPARE(b->recNo(), 0);
        QVERIFY(b->eof() && b->bof());
        b->setFiltered(false);
        QCOMPARE(b->recordCount(), 5);
    }

    void filterFollowsEditsSortsInsertsAndDeletes() {
        b->setFilter(QStringLiteral("Nom_B LIKE '%lph%'"));
        b->setFiltered(true);
        QCOMPARE(b->recordCount(), 2);
        b->setIndexFieldNames(QStringLiteral("Num_Dosier:D")); // a new order keeps the same rows
        // Descending order puts p3 (20) before p2 (10), and p2 remains current.
        QCOMPARE(column("Prenom_B"), (QStringList{"p3", "p2"}));
        QCOMPARE(b->fieldByName("Prenom_B")->asString(), QStringLiteral("p2")); // still current
        b->edit();
        b->fieldByName("Nom_B")->setAsString(QStringLiteral("changed"));
        b->post();
        // p2's new name matches '%hang%', so it stays in view after its edit.
        b->setFilter(QStringLiteral("Nom_B LIKE '%lph%' OR Nom_B LIKE '%hang%'"));
        QCOMPARE(column("Prenom_B"), (QStringList{"p3", "p2"}));
        b->setFilter(QStringLiteral("Nom_B LIKE '%lph%'"));
        QCOMPARE(column("Prenom_B"), QStringList{"p3"});
        b->insert();
        b->fieldByName("Nom_B")->setAsString(QStringLiteral("Ralph"));
        b->fieldByName("Prenom_B")->setAsString(QStringLiteral("p6"));
        b->post();
        b->setFilter(QStringLiteral("Nom_B LIKE '%LPH%'"));
        // LIKE ignores case here, so '%LPH%' finds p3 and the new p6. Under Num_Dosier:D, p6's
        // null Num_Dosier places it after p3 (20).
        QCOMPARE(column("Prenom_B"), (QStringList{"p3", "p6"})); // no file number sorts last
        b->first();
        // first() is p3, so deleting it leaves only p6 matching.
        b->deleteRecord();
        b->setFilter(QStringLiteral("Nom_B LIKE '%lph%'"));
        QCOMPARE(column("Prenom_B"), QStringList{"p6"});
    }

    // eof becomes true only when a next() fails on the last row, not on arriving there. Trace: row
    // 1, moveBy(3) to row 4, next to row 5 with eof still false, then next fails with eof true and
    // recNo still 5. last() and first() set their flag directly.
    void eofAndBofAreLazy() {
        QVERIFY(b->bof());
        QVERIFY(!b->eof());
        b->moveBy(3);
        b->next(); // onto the last row
        QCOMPARE(b->recNo(), 5);
        QVERIFY(!b->eof());
        b->next(); // fails at the end
        QVERIFY(b->eof());
        QCOMPARE(b->recNo(), 5);
        b->prior();
        QVERIFY(!b->eof() && !b->bof());
        b->last();
        QVERIFY(b->eof());
        b->first();
        QVERIFY(b->bof());
    }

    void pendingRecordRules() {
        SqlTrace trace(dm->NewconnectionConnection->handle());
        // An edit that wrote nothing is dropped on a move: no statement.
        b->edit();
        // The cursor moves from row 1 to row 2 (p2); the unchanged edit is dropped with no UPDATE.
        b->next();
        QCOMPARE(b->state(), DataSet::State::Browse);
        QVERIFY(trace.matching("UPDATE").isEmpty());
        // A field written with its own value is posted; only changed fields reach SQL.
        b->edit();
        // Writing a field's own value marks the record modified, yet the move from row 2 to row 3
        // (p3) sends no UPDATE, since no value differs.
        b->fieldByName("Nom_B")->setValue(b->fieldByName("Nom_B")->value());
        QVERIFY(b->modified());
        b->next();
        QCOMPARE(b->state(), DataSet::State::Browse);
        QVERIFY(trace.matching("UPDATE").isEmpty());
        // edit() while editing keeps the edit and its original values.
        b->edit();
        b->fieldByName("Nom_B")->setAsString(QStringLiteral("changed"));
        // The second edit() is ignored, so cancel() restores p3's original Alpha.
        b->edit();
        b->cancel();
        QCOMPARE(b->fieldByName("Nom_B")->asString(), QStringLiteral("Alpha"));
        // insert() settles a changed pending record first.
        b->edit();
        b->fieldByName("Remarque")->setAsString(QStringLiteral("r"));
        // insert() first posts the pending Remarque on p3 (Num_EXNais '3'). The new row then has
        // recNo -1 until it is posted.
        b->insert();
        QCOMPARE(program->scalar("SELECT Remarque FROM Benefis WHERE Num_EXNais='3'"),
                 QStringLiteral("r"));
        QCOMPARE(b->state(), DataSet::State::Insert);
        QCOMPARE(b->recNo(), -1);
        // delete() while inserting only drops the new row.
        b->deleteRecord();
        QCOMPARE(b->state(), DataSet::State::Browse);
        QCOMPARE(program->scalar("SELECT count(*) FROM Benefis"), QStringLiteral("5"));
        QCOMPARE(b->recordCount(), 5);
        // cancel() of an insert removes the row and returns to the row that was current.
        const QString before = b->fieldByName("Prenom_B")->asString();
        b->insert();
        QCOMPARE(b->viewCount(), 6);
        b->cancel();
        QCOMPARE(b->viewCount(), 5);
        QCOMPARE(b->fieldByName("Prenom_B")->asString(), before);
    }

    // On an empty filtered view, deleteRecord throws and edit() starts an insert instead. Once the
    // set is closed, both edit() and reading a field throw.
    void editOnEmptyStartsInsertAndDeleteOnEmptyFails() {
        b->setFilter(QStringLiteral("Categ = 'none'"));
        b->setFiltered(true);
        QVERIFY(b->isEmpty());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, b->deleteRecord());
        b->edit();
        QCOMPARE(b->state(), DataSet::State::Insert);
        b->cancel();
        b->close();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, b->edit());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, b->fieldByName("Nom_B")->value());
    }

    // The UPDATE sets only the changed fields. It finds the row by rowid plus Num and the old key
    // values, so Categ is matched as 'A'. IS also matches NULL keys. The doubled quote makes the
    // injected text a plain string value.
    void postWritesChangedFieldsByOldKeys() {
        SqlTrace trace(dm->NewconnectionConnection->handle());
        b->first(); // p1: Num_EXNais '1', Categ 'A'
        b->edit();
        b->fieldByName("Categ")->setAsString(QStringLiteral("C"));
        b->fieldByName("Nom_B")->setAsString(QStringLiteral("';DROP TABLE Benefis"));
        b->post();
        const QStringList updates = trace.matching("UPDATE");
        QCOMPARE(updates.size(), 1);
        QCOMPARE(
            updates[0],
            QStringLiteral("UPDATE \"Benefis\" SET \"Categ\" = 'C', \"Nom_B\" = ''';DROP TABLE "
                           "Benefis' WHERE rowid = 1 AND \"Num\" IS 1 AND \"Num_EXNais\" IS "
                           "'1' AND \"Categ\" IS 'A'"));
        QCOMPARE(program->scalar("SELECT Nom_B FROM Benefis WHERE Num=1"),
                 QStringLiteral("';DROP TABLE Benefis"));
    }

    // The INSERT names only the field that was set. Num then reads 6, the value the file assigned
    // after the five seeded rows.
    void insertReadsCounterBackAndWritesOnlyValues() {
        SqlTrace trace(dm->NewconnectionConnection->handle());
        b->insert();
        b->fieldByName("Num_Dosier")->setAsString(QStringLiteral("77"));
        b->post();
        QCOMPARE(trace.matching("INSERT"),
                 QStringList{"INSERT INTO \"Benefis\" (\"Num_Dosier\") VALUES (77)"});
        QCOMPARE(b->fieldByName("Num")->asInteger(), 6);
        QCOMPARE(b->fieldByName("Num_Dosier")->asInteger(), 77);
        QCOMPARE(b->state(), DataSet::State::Browse);
    }

    // The row is deleted behind the data set, so the update by old keys matches nothing. next()
    // throws, the cursor stays on row 1 in Edit state, and deleteRecord fails the same way.
    void updateOrDeleteOfAVanishedRowFails() {
        b->first();
        program->sql(QStringLiteral("DELETE FROM Benefis WHERE Num=1"));
        b->edit();
        b->fieldByName("Nom_B")->setAsString(QStringLiteral("n"));
        // The implicit post of a move fails: nothing moves, the edit stays.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, b->next());
        QCOMPARE(b->recNo(), 1);
        QCOMPARE(b->state(), DataSet::State::Edit);
        b->cancel();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, b->deleteRecord());
    }

    void integerFieldRefusesText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("digits") << "42" << true;
        QTest::newRow("signed") << "-7" << true;
        QTest::newRow("blank is null") << "" << true;
        QTest::newRow("sign after digits") << "12-" << false;
        QTest::newRow("letters") << "1a" << false;
        QTest::newRow("arabic-indic digits") << "٣" << false;
        QTest::newRow("lone sign") << "+" << false;
        // 3000000000 exceeds 2147483647, the largest 32-bit signed value.
        QTest::newRow("beyond 32 bits") << "3000000000" << false;
    }
    void integerFieldRefusesText() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        b->edit();
        Field* f = b->fieldByName("Num_Dosier");
        if (valid) {
            f->setAsString(text);
            QCOMPARE(f->asString(), text);
        } else {
            QVERIFY_THROWS_EXCEPTION(DatabaseError, f->setAsString(text));
        }
    }

    // Under ascending order, last() is p1 (30). The pending Remarque survives a refresh that also
    // picks up a row inserted directly in the file, and p1 stays current.
    void refreshKeepsCurrentRowAndSettles() {
        b->setIndexFieldNames(QStringLiteral("Num_Dosier:A"));
        b->last();
        b->edit();
        b->fieldByName("Remarque")->setAsString(QStringLiteral("kept"));
        program->sql(QStringLiteral("INSERT INTO Benefis (Num_Dosier) VALUES (5)"));
        b->refresh();
        QCOMPARE(b->fieldByName("Prenom_B")->asString(), QStringLiteral("p1"));
        QCOMPARE(b->fieldByName("Remarque")->asString(), QStringLiteral("kept"));
        QCOMPARE(b->recordCount(), 6);
    }

    // With cached updates on, appended rows stay out of the file until applyUpdates. first() finds
    // 100 although 300 was appended first, so the rows appear ordered by ideleve.
    void cachedUpdates() {
        DataSet* t = dm->FDTable1;
        t->setCachedUpdates(true);
        t->open();
        for (const char* id : {"300", "100", "200"}) {
            t->append();
            t->fieldByName("ideleve")->setAsString(QString::fromLatin1(id));
            t->post();
        }
        QCOMPARE(program->scalar("SELECT count(*) FROM rakmana"), QStringLiteral("0"));
        // Rewriting an inserted row keeps it one insert with its last values.
        t->first();
        QCOMPARE(t->fieldByName("ideleve")->asString(), QStringLiteral("100"));
        t->edit();
        t->fieldByName("ideleve")->setAsString(QStringLiteral("400"));
        t->post();
        // Still three pending: the edit of a cached insert merges into that insert.
        QCOMPARE(t->updatesPending(), 3);
        // A return of 0 means no change failed, and the pending list empties.
        QCOMPARE(t->applyUpdates(0), 0);
        QCOMPARE(t->updatesPending(), 0);
        QCOMPARE(program->scalar(
                     "SELECT group_concat(ideleve) FROM (SELECT ideleve FROM rakmana ORDER BY 1)"),
                 QStringLiteral("200,300,400"));

        // A change the database refuses is counted; the others go through.
        t->first(); // 200
        // The edit of 200 is never posted explicitly; next() posts it, and 300 is posted after.
        // Deleting 300 in the file makes its update fail. With a limit of 0, that one failure
        // rolls back both changes, so 200's nom stays NULL and both entries remain.
        t->edit();
        t->fieldByName("nom")->setAsString(QStringLiteral("a"));
        t->next(); // 300
        t->edit();
        t->fieldByName("nom")->setAsString(QStringLiteral("b"));
        t->post();
        program->sql(QStringLiteral("DELETE FROM rakmana WHERE ideleve='300'"));
        QCOMPARE(t->applyUpdates(0), 1); // more than allowed: all rolled back, journal kept
        QCOMPARE(t->updatesPending(), 2);
        QCOMPARE(program->scalar("SELECT nom FROM rakmana WHERE ideleve='200'"), QString());
        // Without an argument, the 200 change is written and only the failing 300 update stays
        // pending.
        QCOMPARE(t->applyUpdates(), 1);
        QCOMPARE(t->updatesPending(), 1);
        QCOMPARE(program->scalar("SELECT nom FROM rakmana WHERE ideleve='200'"),
                 QStringLiteral("a"));

        // cancelUpdates undoes the cache; closing drops it.
        t->cancelUpdates();
        QCOMPARE(t->updatesPending(), 0);
        t->append();
        t->fieldByName("ideleve")->setAsString(QStringLiteral("999"));
        t->post();
        t->cancelUpdates();
        QCOMPARE(t->recordCount(), 3); // 300 is gone from the file, not yet from the data set
        t->append();
        t->fieldByName("ideleve")->setAsString(QStringLiteral("998"));
        t->post();
        t->close();
        t->open();
        QCOMPARE(t->recordCount(), 2);
    }

    // Rows that share their key values, or every value, are told apart: a post changes its own
    // row and no other.
    void rowsThatShareTheirKeysAreToldApart_data() {
        QTest::addColumn<QString>("dataSet");
        QTest::addColumn<QString>("seed");
        // The first row is changed or deleted, and query must show the other row with shared keys
        // untouched.
        QTest::addColumn<QString>("field"); // set on the first row; empty: delete the first row
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        QTest::newRow("editing one of two categories of one name")
            << "CategorieTable"
            << "INSERT INTO Categorie VALUES (1,'X'),(2,'X')"
            << "Categ"
            << "Y"
            << "SELECT group_concat(Num_C || ':' || Categ) FROM Categorie"
            << "1:Y,2:X";
        QTest::newRow("deleting one of two establishments without a name")
            << "EtablisTable"
            << "INSERT INTO etablis VALUES (1,NULL),(2,NULL)"
            << ""
            << ""
            << "SELECT group_concat(Code_E) FROM etablis"
            << "2";
        QTest::newRow("editing one of two identical school rows")
            << "InfoTable"
            << "INSERT INTO INFO (NumMica, Wilaya) VALUES (5,'a'),(5,'a')"
            << "Wilaya"
            << "b"
            << "SELECT group_concat(Wilaya) FROM INFO"
            << "b,a";
        QTest::newRow("import rewrite of one of two pupils with one identifier")
            << "FDTable1"
            << "INSERT INTO rakmana (ideleve, dateN) VALUES ('1','d1'),('1','d2')"
            << "dateN"
            << "d9"
            << "SELECT group_concat(dateN) FROM rakmana"
            << "d9,d2";
    }
    void rowsThatShareTheirKeysAreToldApart() {
        QFETCH(QString, dataSet);
        QFETCH(QString, seed);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, query);
        QFETCH(QString, expected);
        program->sql(seed);
        DataSet* ds = dm->findChild<DataSet*>(dataSet);
        QVERIFY(ds);
        // FDTable1 uses cached updates as the import does. Closing and reopening loads the seeded
        // rows.
        const bool cached = ds == dm->FDTable1; // as the import works
        ds->setCachedUpdates(cached);
        ds->close();
        ds->open();
        ds->first();
        if (field.isEmpty()) {
            ds->deleteRecord();
        } else {
            ds->edit();
            ds->fieldByName(field)->setAsString(value);
            ds->post();
        }
        if (cached)
            QCOMPARE(ds->applyUpdates(), 0);
        QCOMPARE(program->scalar(query), expected);
    }

    // Two identical INFO rows. After last() and a refresh, the cursor must stay on row 2, not land
    // on its identical twin at row 1.
    void refreshKeepsTheCurrentOfTwoIdenticalRows() {
        program->sql("INSERT INTO INFO (NumMica, Wilaya) VALUES (5,'a'),(5,'a')");
        DataSet* info = dm->InfoTable;
        info->refresh();
        info->last();
        info->refresh();
        QCOMPARE(info->recNo(), 2);
    }

    void statementThatWouldChangeOtherThanOneRowChangesNothing() {
        // A query over a view gives no rowids: rows are found by their key fields, and a
        // statement that would reach two rows is undone and reported.
        program->sql("INSERT INTO Categorie VALUES (1,'X'),(2,'X'); "
                     "CREATE VIEW cats AS SELECT * FROM Categorie");
        // A data set over the view, on the module's connection, with the update table and key
        // field set by hand. Categ 'X' matches both rows.
        DataSet view(dm->NewconnectionConnection, QStringLiteral("view"));
        view.setSql(QStringLiteral("SELECT * FROM cats"));
        view.setUpdateTable(QStringLiteral("Categorie"));
        view.setKeyFields(QStringLiteral("Categ"));
        view.open();
        view.edit();
        view.fieldByName("Num_C")->setAsString(QStringLiteral("7"));
        try {
            view.post();
            QFAIL("an update of two rows went through");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains("updated [2] instead of [1]"), qPrintable(e.message()));
        }
        // A refused post keeps the edit open.
        QCOMPARE(view.state(), DataSet::State::Edit);
        view.cancel();
        try {
            view.deleteRecord();
            QFAIL("a delete of two rows went through");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains("deleted [2] instead of [1]"), qPrintable(e.message()));
        }
        // A non-zero autocommit means the undone statements left no transaction open.
        QVERIFY(sqlite3_get_autocommit(dm->NewconnectionConnection->handle()));
        QCOMPARE(program->scalar("SELECT group_concat(Num_C || ':' || Categ) FROM Categorie"),
                 QStringLiteral("1:X,2:X"));
    }

    // A trigger that another tool adds while the program runs (the start refuses a file that
    // has one) swallows an insert: the insert and the trigger's own writes are undone and the
    // post fails, inserting or inside a cached apply.
    void insertThatStoresNoRowIsUndoneAndReported() {
        // The trigger writes a Categorie row, then RAISE(IGNORE) skips the Benefis insert. The
        // post must notice zero inserted rows and also undo the trigger's 'trace' row.
        program->sql("INSERT INTO Categorie VALUES (1,'X'); "
                     "CREATE TRIGGER swallow BEFORE INSERT ON Benefis BEGIN "
                     "INSERT INTO Categorie VALUES (2,'trace'); SELECT RAISE(IGNORE); END;");
        b->insert();
        b->fieldByName("Nom_B")->setAsString(QStringLiteral("nouveau"));
        try {
            b->post();
            QFAIL("an insert that stored no row was taken as stored");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains("inserted [0] instead of [1]"), qPrintable(e.message()));
        }
        QCOMPARE(b->state(), DataSet::State::Insert);
        b->cancel();
        QCOMPARE(b->recordCount(), 5);
        QCOMPARE(program->scalar("SELECT count(*) FROM Benefis"), QStringLiteral("5"));
        QCOMPARE(program->scalar("SELECT group_concat(Categ) FROM Categorie"), QStringLiteral("X"));
        QVERIFY(sqlite3_get_autocommit(dm->NewconnectionConnection->handle()));

        // The same insert in cached mode: applyUpdates(-1) reports one failure, and the file again
        // keeps five Benefis rows and one category.
        b->setCachedUpdates(true);
        b->append();
        b->fieldByName("Nom_B")->setAsString(QStringLiteral("en attente"));
        b->post();
        QCOMPARE(b->applyUpdates(-1), 1);
        b->cancelUpdates();
        b->setCachedUpdates(false);
        QCOMPARE(program->scalar("SELECT count(*) FROM Benefis"), QStringLiteral("5"));
        QCOMPARE(program->scalar("SELECT count(*) FROM Categorie"), QStringLiteral("1"));
    }

    // A cell may hold U+0000 (another tool wrote it): the search still finds every later row
    // of its column where it is.
    void searchIsIndependentOfTheCharactersACellHolds_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("contains, a row after the cell")
            << "Nom_B LIKE '%amm%'" << QStringList{"p5"};
        QTest::newRow("contains, inside the cell") << "Nom_B LIKE '%ta%'" << QStringList{"p4"};
        QTest::newRow("contains, across the cell's U+0000")
            << "Nom_B LIKE '%bet%'" << QStringList{};
        QTest::newRow("prefix, a row after the cell") << "Nom_B LIKE 'gam%'" << QStringList{"p5"};
        QTest::newRow("suffix of the cell") << "Nom_B LIKE '%ta'" << QStringList{"p4"};
        QTest::newRow("exact, a row after the cell") << "Nom_B LIKE 'gamma'" << QStringList{"p5"};
    }
    void searchIsIndependentOfTheCharactersACellHolds() {
        QFETCH(QString, filter);
        QFETCH(QStringList, found);
        // p4's Nom_B becomes 'be', a U+0000 character, then 'ta'. The filter must still see p5
        // after it, and must match 'ta' as a suffix.
        program->sql("UPDATE Benefis SET Nom_B = 'be' || char(0) || 'ta' WHERE Prenom_B = 'p4'");
        b->refresh();
        b->setFilter(filter);
        b->setFiltered(true);
        QCOMPARE(column("Prenom_B"), found);
    }

    void failedCommitLeavesNoTransactionOpen() {
        Connection* c = dm->NewconnectionConnection;
        // A busy timeout of 0 makes a lock conflict fail at once instead of waiting.
        c->setBusyTimeout(0);
        DataSet* cats = dm->CategorieTable;
        cats->setCachedUpdates(true);
        cats->insert();
        cats->fieldByName("Num_C")->setAsString(QStringLiteral("1"));
        cats->fieldByName("Categ")->setAsString(QStringLiteral("a"));
        cats->post();
        // Another program reads the file: the commit cannot take the file.
        sqlite3* reader = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(program->databasePath()).constData(), &reader),
                 SQLITE_OK);
        // The open read transaction holds a shared lock, so the connection cannot commit.
        QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM Categorie;", nullptr, nullptr,
                              nullptr),
                 SQLITE_OK);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, cats->applyUpdates());
        QVERIFY(!c->inTransaction());
        QVERIFY(sqlite3_get_autocommit(c->handle()));
        // After the failed commit, no transaction is left and the cached insert is kept in full.
        QCOMPARE(cats->updatesPending(), 1); // kept whole: nothing reached the file
        // A direct update while the lock holds fails the same way, and leaves no transaction.
        b->first();
        b->edit();
        b->fieldByName("Nom_B")->setAsString(QStringLiteral("locked out"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, b->post());
        QVERIFY(sqlite3_get_autocommit(c->handle()));
        // Once the other program lets go, everything is stored for good.
        sqlite3_exec(reader, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
        // This retries the edit that stayed pending after the failed post.
        b->post();
        QCOMPARE(cats->applyUpdates(), 0);
        cats->setCachedUpdates(false);
        cats->insert();
        cats->fieldByName("Num_C")->setAsString(QStringLiteral("2"));
        cats->fieldByName("Categ")->setAsString(QStringLiteral("b"));
        cats->post();
        QCOMPARE(program->scalar("SELECT group_concat(Num_C || Categ) FROM Categorie"),
                 QStringLiteral("1a,2b"));
        QCOMPARE(program->scalar("SELECT Nom_B FROM Benefis WHERE Num = 1"),
                 QStringLiteral("locked out"));
    }

    void valueLongerThanItsFieldIsRefusedAtPost_data() {
        QTest::addColumn<QString>("dataSet");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("insert");
        // Sizes the error message must name: Categ 25, Nom_B 20, Wilaya 20.
        QTest::newRow("new category") << "CategorieTable"
                                      << "Categ" << 25 << true;
        QTest::newRow("changed beneficiary name") << "BenefisTable"
                                                  << "Nom_B" << 20 << false;
        QTest::newRow("school's wilaya") << "InfoTable"
                                         << "Wilaya" << 20 << true;
    }
    void valueLongerThanItsFieldIsRefusedAtPost() {
        QFETCH(QString, dataSet);
        QFETCH(QString, field);
        QFETCH(int, size);
        QFETCH(bool, insert);
        DataSet* ds = dm->findChild<DataSet*>(dataSet);
        const QString table = ds->updateTable();
        const QString before =
            program->scalar(QStringLiteral("SELECT group_concat(%1) FROM %2").arg(field, table));
        insert ? ds->insert() : ds->edit();
        // U+0628 takes two bytes in UTF-8, and max(length()) below must equal size, so the limit
        // counts characters, not bytes.
        ds->fieldByName(field)->setAsString(QString(size + 15, QChar(0x0628)));
        try {
            ds->post();
            QFAIL("an over-long value was stored");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains("'" + field + "'") &&
                         e.message().contains(QString::number(size)),
                     qPrintable(e.message()));
        }
        // A refused post leaves the record in edit or insert state.
        QVERIFY(ds->editing());
        QCOMPARE(
            program->scalar(QStringLiteral("SELECT group_concat(%1) FROM %2").arg(field, table)),
            before);
        // Exactly the size is stored.
        ds->fieldByName(field)->setAsString(QString(size, QChar(0x0628)));
        ds->post();
        QCOMPARE(
            program->scalar(QStringLiteral("SELECT max(length(%1)) FROM %2").arg(field, table)),
            QString::number(size));
    }

    // Categorie starts empty with both ends set. After two inserts the second row is current and
    // bof is clear.
    void endsFollowRowsAddedToAnEmptySet() {
        DataSet* cats = dm->CategorieTable; // empty at start
        QVERIFY(cats->bof() && cats->eof());
        for (int n = 1; n <= 2; ++n) {
            cats->insert();
            cats->fieldByName("Num_C")->setAsString(QString::number(n));
            cats->post();
        }
        // Two rows, the second current: the way back is open, and a walk reaches both ends.
        QCOMPARE(cats->recNo(), 2);
        QVERIFY(!cats->bof());
        cats->prior();
        QCOMPARE(cats->recNo(), 1);
        cats->next();
        QCOMPARE(cats->recNo(), 2);
        cats->next();
        QVERIFY(cats->eof());
        cats->first();
        QVERIFY(cats->bof() && !cats->eof());
        // Deleting down to nothing brings both ends back together.
        cats->deleteRecord();
        cats->deleteRecord();
        QVERIFY(cats->bof() && cats->eof());
    }

    // probe counts notifications from dsbenefis. next() gives one scroll. Moves between
    // disableControls and enableControls send no scroll, and enabling sends one change. Settling
    // an edit through prior() calls updateData, and the value it writes is posted to exactly one
    // row.
    void dataLinksAndDisableControls() {
        struct Probe : DataLink {
            int changed = 0, scrolled = 0, updates = 0;
            void dataSetChanged() override { ++changed; }
            void dataSetScrolled() override { ++scrolled; }
            void updateData() override {
                ++updates;
                if (dataSet()->editing())
                    dataSet()->fieldByName("Remarque")->setAsString(QStringLiteral("from control"));
            }
        } probe;
        probe.setDataSource(dm->dsbenefis);
        b->next();
        QCOMPARE(probe.scrolled, 1);
        b->disableControls();
        b->first();
        b->last();
        QCOMPARE(probe.scrolled, 1);
        b->enableControls();
        QCOMPARE(probe.changed, 1);
        // Settling asks the controls to write what they hold, and a written value is posted.
        b->edit();
        b->prior();
        QVERIFY(probe.updates >= 1);
        QCOMPARE(program->scalar("SELECT count(*) FROM Benefis WHERE Remarque='from control'"),
                 QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
