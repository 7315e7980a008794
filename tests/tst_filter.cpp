#include "data/DatabaseError.h"
#include "data/FilterExpression.h"

#include <QTest>

using namespace zarvik;

namespace {

// A row of three fields: Nom (text), Num (integer), Lieu (text, may be null).
struct Row : FilterRow {
    QVector<QVariant> v;
    mutable QVector<QString> f;
    const QVariant& value(int i) const override { return v[i]; }
    const QString& folded(int i) const override {
        f.resize(v.size());
        f[i] =
            v[i].typeId() == QMetaType::QString ? v[i].toString().toCaseFolded() : v[i].toString();
        return f[i];
    }
};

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
        QTest::newRow("underscore one char")
            << "Nom LIKE 'a_c'" << QVariant("abc") << QVariant(1LL) << null << true;
        QTest::newRow("underscore not two")
            << "Nom LIKE 'a_c'" << QVariant("abbc") << QVariant(1LL) << null << false;
        QTest::newRow("underscore inside contains")
            << "Nom LIKE '%b_d%'" << QVariant("abcde") << QVariant(1LL) << null << true;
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
        QTest::newRow("integer through digits")
            << "Num LIKE '%23%'" << QVariant("x") << QVariant(1234LL) << null << true;
        QTest::newRow("integer digits miss")
            << "Num LIKE '%32%'" << QVariant("x") << QVariant(1234LL) << null << false;
        QTest::newRow("integer range")
            << "(Num >= 5) AND (Num <= 20)" << QVariant("x") << QVariant(20LL) << null << true;
        QTest::newRow("integer range out")
            << "(Num >= 5) AND (Num <= 20)" << QVariant("x") << QVariant(21LL) << null << false;
        QTest::newRow("integer not text order")
            << "Num > 9" << QVariant("x") << QVariant(10LL) << null << true;
        QTest::newRow("negative constant")
            << "Num > -5" << QVariant("x") << QVariant(-4LL) << null << true;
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
        QTest::newRow("and before or") << "Nom = 'a' OR Nom = 'b' AND Num = 2" << QVariant("a")
                                       << QVariant(1LL) << null << true;
        QTest::newRow("parentheses") << "(Nom = 'a' OR Nom = 'b') AND Num = 2" << QVariant("a")
                                     << QVariant(1LL) << null << false;
        QTest::newRow("field names ignore case")
            << "nom = 'a'" << QVariant("A") << QVariant(1LL) << null << true;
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
        QTest::newRow("two constants") << "1 = 1";
        QTest::newRow("trailing text") << "Nom = 'a' 'b'";
    }
    void refusesBadExpressions() {
        QFETCH(QString, expr);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, FilterExpression(expr, fields()));
    }
};

QTEST_GUILESS_MAIN(TestFilter)
#include "tst_filter.moc"
