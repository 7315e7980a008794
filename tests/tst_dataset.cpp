#include "TestSupport.h"
#include "data/DatabaseError.h"

using namespace zarvik;
using namespace zarvik::test;

class TestDataSet : public QObject {
    Q_OBJECT

    std::unique_ptr<TestProgram> program;
    DataSet* b = nullptr;

    // Rows: (Num_Dosier, Nom_B, Remarque) in insertion order.
    void seed() {
        program->sql(QStringLiteral(
            "INSERT INTO Benefis (Num_EXNais, Categ, Num_Dosier, Nom_B, Prenom_B) VALUES "
            "('1','A',30,'Zed','p1'),('2','A',10,'alpha','p2'),('3','B',20,'Alpha','p3'),"
            "('4','B',NULL,'beta','p4'),('5','A',10,'gamma','p5');"));
    }
    QStringList column(const QString& field) {
        QStringList out;
        for (int i = 0; i < b->viewCount(); ++i)
            out.append(b->valueAt(i, b->fieldByName(field)->index()).toString());
        return out;
    }

private slots:
    void init() {
        program = std::make_unique<TestProgram>();
        seed();
        program->start();
        b = dm->BenefisTable;
    }
    void cleanup() { program.reset(); }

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

    void sortKeepsCurrentRowAndRefusesUnknownField() {
        b->last(); // p5
        b->setIndexFieldNames(QStringLiteral("Num_Dosier:A"));
        QCOMPARE(b->fieldByName("Prenom_B")->asString(), QStringLiteral("p5"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, b->setIndexFieldNames(QStringLiteral("Nope")));
        QCOMPARE(b->indexFieldNames(), QStringLiteral("Num_Dosier:A"));
    }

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
        QCOMPARE(column("Prenom_B"), (QStringList{"p3", "p2"}));
        QCOMPARE(b->fieldByName("Prenom_B")->asString(), QStringLiteral("p2")); // still current
        b->edit();
        b->fieldByName("Nom_B")->setAsString(QStringLiteral("changed"));
        b->post();
        b->setFilter(QStringLiteral("Nom_B LIKE '%lph%' OR Nom_B LIKE '%hang%'"));
        QCOMPARE(column("Prenom_B"), (QStringList{"p3", "p2"}));
        b->setFilter(QStringLiteral("Nom_B LIKE '%lph%'"));
        QCOMPARE(column("Prenom_B"), QStringList{"p3"});
        b->insert();
        b->fieldByName("Nom_B")->setAsString(QStringLiteral("Ralph"));
        b->fieldByName("Prenom_B")->setAsString(QStringLiteral("p6"));
        b->post();
        b->setFilter(QStringLiteral("Nom_B LIKE '%LPH%'"));
        QCOMPARE(column("Prenom_B"), (QStringList{"p3", "p6"})); // no file number sorts last
        b->first();
        b->deleteRecord();
        b->setFilter(QStringLiteral("Nom_B LIKE '%lph%'"));
        QCOMPARE(column("Prenom_B"), QStringList{"p6"});
    }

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
        b->next();
        QCOMPARE(b->state(), DataSet::State::Browse);
        QVERIFY(trace.matching("UPDATE").isEmpty());
        // A field written with its own value is posted; only changed fields reach SQL.
        b->edit();
        b->fieldByName("Nom_B")->setValue(b->fieldByName("Nom_B")->value());
        QVERIFY(b->modified());
        b->next();
        QCOMPARE(b->state(), DataSet::State::Browse);
        QVERIFY(trace.matching("UPDATE").isEmpty());
        // edit() while editing keeps the edit and its original values.
        b->edit();
        b->fieldByName("Nom_B")->setAsString(QStringLiteral("changed"));
        b->edit();
        b->cancel();
        QCOMPARE(b->fieldByName("Nom_B")->asString(), QStringLiteral("Alpha"));
        // insert() settles a changed pending record first.
        b->edit();
        b->fieldByName("Remarque")->setAsString(QStringLiteral("r"));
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

    void postWritesChangedFieldsByOldKeys() {
        SqlTrace trace(dm->NewconnectionConnection->handle());
        b->first(); // p1: Num_EXNais '1', Categ 'A'
        b->edit();
        b->fieldByName("Categ")->setAsString(QStringLiteral("C"));
        b->fieldByName("Nom_B")->setAsString(QStringLiteral("x'; DROP TABLE Benefis; --"));
        b->post();
        const QStringList updates = trace.matching("UPDATE");
        QCOMPARE(updates.size(), 1);
        QCOMPARE(
            updates[0],
            QStringLiteral(
                "UPDATE \"Benefis\" SET \"Categ\" = 'C', \"Nom_B\" = 'x''; DROP TABLE "
                "Benefis; --' WHERE \"Num\" IS 1 AND \"Num_EXNais\" IS '1' AND \"Categ\" IS 'A'"));
        QCOMPARE(program->scalar("SELECT Nom_B FROM Benefis WHERE Num=1"),
                 QStringLiteral("x'; DROP TABLE Benefis; --"));
    }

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
        QCOMPARE(t->updatesPending(), 3);
        QCOMPARE(t->applyUpdates(0), 0);
        QCOMPARE(t->updatesPending(), 0);
        QCOMPARE(program->scalar(
                     "SELECT group_concat(ideleve) FROM (SELECT ideleve FROM rakmana ORDER BY 1)"),
                 QStringLiteral("200,300,400"));

        // A change the database refuses is counted; the others go through.
        t->first(); // 200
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
