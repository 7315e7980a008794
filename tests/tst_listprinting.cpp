// List printing from the register: the choice of document and filter, and the rows it selects.
#include "TestSupport.h"
#include "register/ListPrinting.h"

using namespace zarvik;
using namespace zarvik::test;

class TestListPrinting : public QObject {
    Q_OBJECT
private slots:
    void plan_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("establishment");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("document");
        QTest::addColumn<bool>("asItStands");
        QTest::addColumn<QString>("filter");
        QTest::newRow("category") << "A"
                                  << ""
                                  << ""
                                  << "" << 2 << false << "(Categ='A')";
        QTest::newRow("category and establishment")
            << "A"
            << "B"
            << "5"
            << "20" << 2 << false << "(Categ='A') AND (Libelle='B')";
        QTest::newRow("establishment with a range typed") << ""
                                                          << "B"
                                                          << "5"
                                                          << "20" << 3 << false << "(Libelle='B')";
        QTest::newRow("quotes doubled")
            << "l'a"
            << "d'o''r"
            << ""
            << "" << 2 << false << "(Categ='l''a') AND (Libelle='d''o''''r')";
        QTest::newRow("range") << ""
                               << ""
                               << "5"
                               << "20" << 1 << false << "(Num_Dosier >= 5) AND (Num_Dosier <= 20)";
        QTest::newRow("range reversed")
            << ""
            << ""
            << "20"
            << "5" << 1 << false << "(Num_Dosier >= 20) AND (Num_Dosier <= 5)";
        QTest::newRow("range with sign and blanks")
            << ""
            << ""
            << " +5"
            << "20 " << 1 << false << "(Num_Dosier >= 5) AND (Num_Dosier <= 20)";
        QTest::newRow("not a number") << ""
                                      << ""
                                      << "abc"
                                      << "10" << 1 << false << "";
        QTest::newRow("zero bound") << ""
                                    << ""
                                    << "0"
                                    << "10" << 1 << false << "";
        QTest::newRow("negative bound") << ""
                                        << ""
                                        << "5"
                                        << "-10" << 1 << false << "";
        QTest::newRow("hexadecimal") << ""
                                     << ""
                                     << "0x5"
                                     << "10" << 1 << false << "";
        QTest::newRow("fraction") << ""
                                  << ""
                                  << "5.0"
                                  << "10" << 1 << false << "";
        QTest::newRow("arabic-indic digits") << ""
                                             << ""
                                             << "٥"
                                             << "10" << 1 << false << "";
        QTest::newRow("beyond the integer range") << ""
                                                  << ""
                                                  << "1"
                                                  << "4294967301" << 1 << false << "";
        QTest::newRow("blank box is not empty") << ""
                                                << ""
                                                << " "
                                                << "10" << 1 << false << "";
        QTest::newRow("only from") << ""
                                   << ""
                                   << "5"
                                   << "" << 1 << true << "";
        QTest::newRow("only to") << ""
                                 << ""
                                 << ""
                                 << "abc" << 1 << true << "";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << "" << 1 << true << "";
    }
    void plan() {
        QFETCH(QString, category);
        QFETCH(QString, establishment);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, document);
        QFETCH(bool, asItStands);
        QFETCH(QString, filter);
        const ListPrintPlan p = planListPrint(category, establishment, from, to);
        QCOMPARE(int(p.document), document);
        QCOMPARE(p.asItStands, asItStands);
        QCOMPARE(p.filter, filter);
    }

    // The expressions are read by the data layer's filter and select the intended rows.
    void filterSelectsRows_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("establishment");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QList<int>>("fileNumbers");
        QTest::newRow("category") << "l'ainé"
                                  << ""
                                  << ""
                                  << "" << QList<int>{4, 20};
        QTest::newRow("category and establishment") << "l'ainé"
                                                    << "Ecole d'or"
                                                    << ""
                                                    << "" << QList<int>{20};
        QTest::newRow("establishment") << ""
                                       << "Ecole d'or"
                                       << ""
                                       << "" << QList<int>{5, 20};
        QTest::newRow("range, bounds included") << ""
                                                << ""
                                                << "5"
                                                << "20" << QList<int>{5, 20};
        QTest::newRow("range reversed") << ""
                                        << ""
                                        << "20"
                                        << "5" << QList<int>{};
        QTest::newRow("no range") << ""
                                  << ""
                                  << "abc"
                                  << "10" << QList<int>{4, 5, 20, 21};
    }
    void filterSelectsRows() {
        QFETCH(QString, category);
        QFETCH(QString, establishment);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QList<int>, fileNumbers);
        TestProgram program;
        program.sql(QStringLiteral(
            "INSERT INTO Benefis (Num_Dosier, Categ, Libelle) VALUES (4, 'L''AINÉ', 'x'), "
            "(5, 'autre', 'Ecole d''or'), (20, 'l''ainé', 'ECOLE D''OR'), (21, 'l', 'Ecole')"));
        DataSet* b = program.start().BenefisTable;
        b->setIndexFieldNames(QStringLiteral("Num_Dosier"));
        const ListPrintPlan p = planListPrint(category, establishment, from, to);
        b->setFilter(p.filter);
        b->setFiltered(!p.filter.isEmpty());
        QList<int> listed;
        for (int r = 0; r < b->viewCount(); ++r)
            listed.append(b->valueAt(r, b->fieldByName("Num_Dosier")->index()).toInt());
        QCOMPARE(listed, fileNumbers);
        dm = nullptr;
    }
};

QTEST_MAIN(TestListPrinting)
#include "tst_listprinting.moc"
