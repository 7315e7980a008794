/*
 * Checks FilterExpression, which parses a filter text against a list of field definitions and
 * tells whether a row matches. Table-driven cases cover quoting, LIKE wildcards, case folding,
 * numeric order and the null rules, while malformed and very deeply nested texts must throw
 * DatabaseError. A final test generates expressions at random and requires the data set's own
 * filter, which works on whole columns, to keep exactly the rows that matches() accepts one at a
 * time. Row supplies values and their folded text through the FilterRow interface, and fields()
 * gives the three definitions the table cases use.
 */
#include "TestSupport.h"
#include "data/DataSet.h"
#include "data/DatabaseError.h"
#include "data/FilterExpression.h"

#include <QRandomGenerator>
#include <QTest>
#include <functional>

using namespace zarvik;
using namespace zarvik::test;

namespace {

// A row of three fields: Nom (text), Num (integer), Lieu (text, may be null).
struct Row : FilterRow {
    // Field values by position, in the order of the field list the expression was built with.
    QVector<QVariant> v;
    // Mutable so the const folded() can store its result and hand back a reference that outlives
    // the call.
    mutable QVector<QString> f;
    const QVariant& value(int i) const override { return v[i]; }
    const QString& folded(int i) const override {
        // Sized to the values on each call, so a slot exists for any index asked.
        f.resize(v.size());
        // Text is case folded, so "ÉCOLE" and "école" compare equal; any other type becomes its
        // string form, so integer 1234 gives "1234" and LIKE sees its digits.
        f[i] =
            v[i].typeId() == QMetaType::QString ? v[i].toString().toCaseFolded() : v[i].toString();
        return f[i];
    }
};

// Positions match Row: Nom 0, Num 1, Lieu 2; names resolve without regard to case, as the cases
// show.
QList<FieldDef> fields() {
    return {{QStringLiteral("Nom"), FieldType::Text, 20, false},
            {QStringLiteral("Num"), FieldType::Integer, 0, false},
            {QStringLiteral("Lieu"), FieldType::Text, 20, false}};
}

Row row(const QVariant& nom, const QVariant& num, const QVariant& lieu) {
    Row r;
    r.v = {nom, num, lieu};
    return r;
}

} // namespace

class TestFilter : public QObject {
    Q_OBJECT
private slots:
    void matches_data() {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QVariant>("nom");
        QTest::addColumn<QVariant>("num");
        QTest::addColumn<QVariant>("lieu");
        QTest::addColumn<bool>("expected");
        const QVariant null;
        // In single quotes a doubled apostrophe stands for one apostrophe, also inside a LIKE
        // pattern; double-quoted literals double their quote the same way.
        QTest::newRow("doubled apostrophe")
            << "Nom = 'O''Brien'" << QVariant("O'Brien") << QVariant(1LL) << null << true;
        QTest::newRow("apostrophe inside like")
            << "Nom LIKE '%''%'" << QVariant("d'Alger") << QVariant(1LL) << null << true;
        QTest::newRow("like without apostrophe")
            << "Nom LIKE '%''%'" << QVariant("Alger") << QVariant(1LL) << null << false;
        QTest::newRow("double-quoted literal")
            << "Nom = \"a\"\"b\"" << QVariant("a\"b") << QVariant(1LL) << null << true;
        QTest::newRow("percent matches any value")
            << "Nom LIKE '%%%'" << QVariant("x") << QVariant(1LL) << null << true;
        QTest::newRow("percent matches empty text")
            << "Nom LIKE '%'" << QVariant("") << QVariant(1LL) << null << true;
        // _ takes exactly one character: "abc" matches a_c, "abbc" does not.
        QTest::newRow("underscore one char")
            << "Nom LIKE 'a_c'" << QVariant("abc") << QVariant(1LL) << null << true;
        QTest::newRow("underscore not two")
            << "Nom LIKE 'a_c'" << QVariant("abbc") << QVariant(1LL) << null << false;
        QTest::newRow("underscore inside contains")
            << "Nom LIKE '%b_d%'" << QVariant("abcde") << QVariant(1LL) << null << true;
        // The final %c has to take "xbc", so the matcher may not settle for the first b it finds.
        QTest::newRow("general backtracking")
            << "Nom LIKE '%a%b%c'" << QVariant("xaxbxbc") << QVariant(1LL) << null << true;
        QTest::newRow("case ignored latin")
            << "Nom LIKE '%ALI%'" << QVariant("benali") << QVariant(1LL) << null << true;
        QTest::newRow("case ignored accented")
            << "Nom = 'ÉCOLE'" << QVariant("école") << QVariant(1LL) << null << true;
        QTest::newRow("case ignored greek")
            << "Nom LIKE 'σ%'" << QVariant("Σοφία") << QVariant(1LL) << null << true;
        QTest::newRow("arabic contains")
            << "Nom LIKE '%محمد%'" << QVariant("بن محمد") << QVariant(1LL) << null << true;
        // Num is an integer, but LIKE matches its digits as text: 1234 contains 23, not 32.
        QTest::newRow("integer through digits")
            << "Num LIKE '%23%'" << QVariant("x") << QVariant(1234LL) << null << true;
        QTest::newRow("integer digits miss")
            << "Num LIKE '%32%'" << QVariant("x") << QVariant(1234LL) << null << false;
        QTest::newRow("integer range")
            << "(Num >= 5) AND (Num <= 20)" << QVariant("x") << QVariant(20LL) << null << true;
        QTest::newRow("integer range out")
            << "(Num >= 5) AND (Num <= 20)" << QVariant("x") << QVariant(21LL) << null << false;
        // Integers compare as numbers: 10 > 9 holds though "10" sorts before "9" as text.
        QTest::newRow("integer not text order")
            << "Num > 9" << QVariant("x") << QVariant(10LL) << null << true;
        QTest::newRow("negative constant")
            << "Num > -5" << QVariant("x") << QVariant(-4LL) << null << true;
        // Against a null, =, <> and LIKE are unknown and unknown rows are not taken; NOT keeps it
        // unknown, while OR with a true side is true.
        QTest::newRow("null never equal")
            << "Lieu = ''" << QVariant("x") << QVariant(1LL) << null << false;
        QTest::newRow("null never unequal")
            << "Lieu <> 'a'" << QVariant("x") << QVariant(1LL) << null << false;
        QTest::newRow("null never like")
            << "Lieu LIKE '%'" << QVariant("x") << QVariant(1LL) << null << false;
        QTest::newRow("not of null stays unknown")
            << "NOT (Lieu = 'a')" << QVariant("x") << QVariant(1LL) << null << false;
        QTest::newRow("or rescues null") << "Lieu LIKE '%a%' OR Nom LIKE '%x%'" << QVariant("x")
                                         << QVariant(1LL) << null << true;
        QTest::newRow("is null") << "Lieu IS NULL" << QVariant("x") << QVariant(1LL) << null
                                 << true;
        QTest::newRow("is not null")
            << "Lieu IS NOT NULL" << QVariant("x") << QVariant(1LL) << QVariant("y") << true;
        QTest::newRow("not like") << "Nom NOT LIKE 'a%'" << QVariant("ba") << QVariant(1LL) << null
                                  << true;
        // AND binds tighter: the first reads Nom = 'a' OR (Nom = 'b' AND Num = 2), true for "a";
        // with parentheses the AND fails on Num = 1.
        QTest::newRow("and before or") << "Nom = 'a' OR Nom = 'b' AND Num = 2" << QVariant("a")
                                       << QVariant(1LL) << null << true;
        QTest::newRow("parentheses") << "(Nom = 'a' OR Nom = 'b') AND Num = 2" << QVariant("a")
                                     << QVariant(1LL) << null << false;
        QTest::newRow("field names ignore case")
            << "nom = 'a'" << QVariant("A") << QVariant(1LL) << null << true;
        // A constant may stand on the left; 5 < Num holds for 6.
        QTest::newRow("constant on the left")
            << "5 < Num" << QVariant("x") << QVariant(6LL) << null << true;
        QTest::newRow("text ordering")
            << "Nom < 'b'" << QVariant("A") << QVariant(1LL) << null << true;
        QTest::newRow("keywords any case")
            << "nom like 'a%' and not num = 3" << QVariant("ab") << QVariant(1LL) << null << true;
    }
    void matches() {
        QFETCH(QString, expr);
        QFETCH(QVariant, nom);
        QFETCH(QVariant, num);
        QFETCH(QVariant, lieu);
        QFETCH(bool, expected);
        const FilterExpression f(expr, fields());
        QCOMPARE(f.matches(row(nom, num, lieu)), expected);
    }

    void refusesBadExpressions_data() {
        QTest::addColumn<QString>("expr");
        QTest::newRow("unterminated string") << "Nom = 'abc";
        QTest::newRow("unknown field") << "Nothing = 'a'";
        QTest::newRow("dangling and") << "Nom = 'a' AND";
        QTest::newRow("missing operator") << "Nom 'a'";
        QTest::newRow("unbalanced parenthesis") << "(Nom = 'a'";
        QTest::newRow("stray character") << "Nom = 'a' ;";
        QTest::newRow("like without pattern") << "Nom LIKE";
        // A comparison needs a field on at least one side, so two constants are refused.
        QTest::newRow("two constants") << "1 = 1";
        QTest::newRow("trailing text") << "Nom = 'a' 'b'";
    }
    void refusesBadExpressions() {
        QFETCH(QString, expr);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, FilterExpression(expr, fields()));
    }

    void refusesDeepNesting_data() {
        QTest::addColumn<QString>("expr");
        // 20000 levels of each shape must be refused with DatabaseError.
        const int n = 20000;
        QTest::newRow("parentheses") << QString(n, '(') + "Nom = 'a'" + QString(n, ')');
        QTest::newRow("NOT after NOT") << QStringLiteral("NOT ").repeated(n) + "Nom = 'a'";
        // Even a flat chain of ORs is refused at this length.
        QTest::newRow("long OR chain")
            << (QStringLiteral("Nom = 'a' OR ").repeated(n) + "Nom = 'b'");
    }
    void refusesDeepNesting() {
        QFETCH(QString, expr);
        try {
            FilterExpression f(expr, fields());
            QFAIL("the expression was taken");
        } catch (const DatabaseError& e) {
            // Only the first 80 characters of the message are printed on failure.
            QVERIFY2(e.message().startsWith("Filter expression error"),
                     qPrintable(e.message().left(80)));
        }
        // Ordinary nesting stays well inside the limit.
        const FilterExpression ok(QString(50, '(') + "Nom = 'a'" + QString(50, ')') +
                                      QStringLiteral(" OR Nom = 'b'").repeated(100),
                                  fields());
        // Fifty parentheses and a hundred ORs still parse, and the row "b" matches through the
        // ORs.
        QVERIFY(ok.matches(row(QVariant("b"), QVariant(1LL), QVariant())));
    }

    // The data set's filter scans whole columns at once; its rows must be exactly those that
    // the expression takes one by one. Generated expressions over rows with nulls, Arabic,
    // accented Latin and digits, the two cases first.
    void dataSetFilterEqualsRowByRowEvaluation() {
        TestProgram program;
        program.sql(QString::fromUtf8(
            "INSERT INTO Benefis (Num_Dosier, Nom_B, Prenom_B, LieuN_B) VALUES "
            "(1,'Ali','qq','Alger'),(2,'xavier','Qq',NULL),(3,NULL,'محمد','وهران'),"
            "(4,'École','élodie','Béjaïa'),(5,'بن محمد','أحمد',NULL),(NULL,'a1b2','123',''),"
            "(7,'ÉCOLE','x','12'),(8,'','',NULL),(9,'Xa','%_','aa'),(10,'محمدي','علي','123')"));
        program.start();
        DataSet* b = dm->BenefisTable;
        // Definitions come from the data set itself, so FilterExpression resolves the names to the
        // same positions as the values copied below.
        const QList<FieldDef> defs = b->fieldDefs();
        // Each row's Num value identifies it in both the shown and the expected lists.
        const int num = b->fieldByName("Num")->index();
        QList<Row> rows;
        // Filtering is still off here, so all ten rows are copied, every field in definition
        // order.
        for (int i = 0; i < b->viewCount(); ++i) {
            Row r;
            for (int f = 0; f < defs.size(); ++f)
                r.v.append(b->valueAt(i, f));
            rows.append(r);
        }
        QCOMPARE(rows.size(), 10);

        QStringList expressions{QStringLiteral("Nom_B NOT LIKE '%a%' OR Prenom_B LIKE 'qq'"),
                                QStringLiteral("NOT (Nom_B NOT LIKE 'x%')")};
        const QStringList names{"Nom_B", "Prenom_B", "LieuN_B", "Num_Dosier"};
        const QStringList patterns{"%a%", "a%",  "%a",   "x%",     "qq",    "%",   "%%",
                                   "_a%", "%1%", "12%",  "%محمد%", "محمد%", "%é%", "école",
                                   "%É%", "",    "%b_%", "a%b%",   "%ي",    "1"};
        const QStringList constants{"'a'", "'école'", "'محمد'", "''", "5", "'12'"};
        // A fixed seed produces the same 400 expressions on every run, so a failure repeats; the
        // failing expression is printed.
        QRandomGenerator random(20261213);
        std::function<QString(int)> gen = [&](int depth) -> QString {
            // At depth 0 only the four leaf forms are drawn, which ends the recursion; above it
            // NOT, AND and OR join in. Cases 0 and 1 both give LIKE, so LIKE is drawn twice as
            // often.
            const int pick = int(random.bounded(depth > 0 ? 7 : 4));
            // Any field may meet any pattern or constant, Num_Dosier against text included.
            const QString field = names[int(random.bounded(names.size()))];
            switch (pick) {
            case 0:
            case 1:
                return QStringLiteral("%1 %2LIKE '%3'")
                    .arg(field, random.bounded(2) ? QStringLiteral("NOT ") : QString(),
                         patterns[int(random.bounded(patterns.size()))]);
            case 2: {
                static const QStringList ops{"=", "<>", "<", ">=", ">", "<="};
                return QStringLiteral("%1 %2 %3")
                    .arg(field, ops[int(random.bounded(ops.size()))],
                         constants[int(random.bounded(constants.size()))]);
            }
            case 3:
                return QStringLiteral("%1 IS %2NULL")
                    .arg(field, random.bounded(2) ? QStringLiteral("NOT ") : QString());
            case 4:
                return QStringLiteral("NOT (%1)").arg(gen(depth - 1));
            case 5:
                return QStringLiteral("(%1) AND (%2)").arg(gen(depth - 1), gen(depth - 1));
            default:
                return QStringLiteral("(%1) OR (%2)").arg(gen(depth - 1), gen(depth - 1));
            }
        };
        // gen(4) nests at most four composites above each leaf.
        for (int i = 0; i < 400; ++i)
            expressions.append(gen(4));

        // Filtering stays on; each setFilter below replaces the expression.
        b->setFiltered(true);
        for (const QString& expr : expressions) {
            b->setFilter(expr);
            QList<qint64> shown, expected;
            for (int i = 0; i < b->viewCount(); ++i)
                shown.append(b->valueAt(i, num).toLongLong());
            // The same expression evaluated row by row over the copies made above.
            const FilterExpression one(expr, defs);
            for (const Row& r : rows)
                if (one.matches(r))
                    expected.append(r.v[num].toLongLong());
            // Compared as ordered lists, so the filtered view must also keep the rows in their
            // unfiltered order.
            QVERIFY2(shown == expected, qPrintable(expr));
        }
    }
};

// No widgets here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestFilter)
#include "tst_filter.moc"
