/*
 * Reads the program's schema text from its resources and turns it into two caches, each built once
 * on first use. One gives the data sets their field definitions per table. The other holds
 * normalised CREATE texts, and refusal checks a database file's sqlite_master entries against
 * them. Tables, indexes and field definitions all come from the text that sql returns.
 */
#include "data/Schema.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

// Q_INIT_RESOURCE cannot be used inside a namespace, so resource registration sits in this global
// function.
static void initSchemaResource() {
    Q_INIT_RESOURCE(data);
}

namespace zarvik {

namespace {

struct ParsedSchema {
    QStringList order;
    QHash<QString, QList<FieldDef>> tables;
};

const ParsedSchema& parsed() {
    // Built on the first call and kept for the rest of the process.
    static const ParsedSchema schema = [] {
        ParsedSchema s;
        static const QRegularExpression table(
            QStringLiteral(R"(CREATE\s+TABLE\s+(\w+)\s*\(([^;]*)\)\s*;)"),
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression column(
            QStringLiteral(R"(^\s*(\w+)\s+([A-Za-z]+(?:\(\d+\))?)(.*)$)"));
        auto it = table.globalMatch(Schema::sql());
        while (it.hasNext()) {
            const auto m = it.next();
            QList<FieldDef> defs;
            // Each comma-separated piece that begins with a name and a type word becomes a field;
            // pieces that do not match are skipped.
            for (const QString& line : m.captured(2).split(QLatin1Char(','))) {
                const auto c = column.match(line.trimmed());
                if (!c.hasMatch())
                    continue;
                FieldDef def = Schema::parseColumn(c.captured(1), c.captured(2));
                // The text after the type decides the flag; for example "id INTEGER PRIMARY KEY
                // AUTOINCREMENT" gives an Integer field with autoIncrement true.
                def.autoIncrement =
                    c.captured(3).contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
                defs.append(def);
            }
            s.order.append(m.captured(1));
            s.tables.insert(m.captured(1), defs);
        }
        return s;
    }();
    return schema;
}

// The program's tables and indexes as the schema file defines them, by lower-case name, in
// normalised form. Indexes are keyed by the lower-case name of their table.
struct ExpectedObjects {
    QHash<QString, QString> tables;
    QHash<QString, QStringList> indexes;
};

const ExpectedObjects& expected() {
    static const ExpectedObjects objects = [] {
        ExpectedObjects e;
        // Comments are removed first, so that a semicolon or a CREATE inside one can neither split
        // a statement nor start one.
        static const QRegularExpression comment(QStringLiteral("--[^\n]*"));
        static const QRegularExpression head(
            QStringLiteral(R"(^CREATE\s+(TABLE|(?:UNIQUE\s+)?INDEX)\s+(\w+)(?:\s+ON\s+(\w+))?)"),
            QRegularExpression::CaseInsensitiveOption);
        QString text = Schema::sql();
        text.remove(comment);
        // An index that an earlier build made: files of that build still carry it.
        text += QStringLiteral(";CREATE INDEX rakmana_ideleve ON rakmana (ideleve);");
        // Statements are cut at semicolons. Tables are stored under their own name. Indexes are
        // stored under the table named after ON, so refusal can look them up by the table an entry
        // belongs to.
        for (const QString& part : text.split(QLatin1Char(';'))) {
            const QString statement = part.trimmed();
            const auto m = head.match(statement);
            if (!m.hasMatch())
                continue;
            if (m.captured(1).compare(QLatin1String("TABLE"), Qt::CaseInsensitive) == 0)
                e.tables.insert(m.captured(2).toLower(), Schema::normalisedDefinition(statement));
            else
                e.indexes[m.captured(3).toLower()].append(Schema::normalisedDefinition(statement));
        }
        return e;
    }();
    return objects;
}

} // namespace

// Sizes go before spacing is collapsed. For example "create table t ( a varchar(20) , b int );"
// loses "(20)", has the blanks around punctuation removed and the semicolon dropped, and becomes
// "CREATE TABLE T(A VARCHAR,B INT)".
QString Schema::normalisedDefinition(const QString& sql) {
    static const QRegularExpression size(QStringLiteral(R"(\(\s*\d+\s*(?:,\s*\d+\s*)?\))"));
    static const QRegularExpression punctuation(QStringLiteral(R"(\s*([(),;])\s*)"));
    QString s = sql;
    s.remove(size);
    s = s.simplified();
    s.replace(punctuation, QStringLiteral("\\1"));
    while (s.endsWith(QLatin1Char(';')))
        s.chop(1);
    return s.toUpper();
}

// Walks the entries in their given order and returns the first reason met. Only after every entry
// passes does it check that each schema table was seen with a matching definition.
QString Schema::refusal(const QList<SchemaObject>& objects) {
    const ExpectedObjects& want = expected();
    QSet<QString> found;
    for (const SchemaObject& o : objects) {
        const QString name = o.name.toLower();
        const QString table = o.table.toLower();
        if (o.type == QLatin1String("trigger"))
            return QStringLiteral("الملف يحوي إجراءً تلقائيًا (trigger) لا يكتبه البرنامج: %1")
                .arg(o.name);
        if (o.type == QLatin1String("view")) {
            // The password view is let through here by its name only; its text is checked where
            // parseAuthView reads it.
            if (name == QLatin1String("zarvik_auth"))
                continue;
            return QStringLiteral("الملف يحوي عرضًا (view) لا يكتبه البرنامج: %1").arg(o.name);
        }
        if (o.type == QLatin1String("table")) {
            const auto it = want.tables.constFind(name);
            if (it == want.tables.constEnd())
                continue; // another tool's table: never read
            if (normalisedDefinition(o.sql) != *it)
                return QStringLiteral("الجدول %1 في الملف معرَّف على غير ما يكتبه البرنامج")
                    .arg(o.name);
            found.insert(name);
            continue;
        }
        if (o.type == QLatin1String("index")) {
            if (!want.tables.contains(table))
                continue; // an index of another tool's table
            // The index name is part of the normalised text, so the name counts too. For example
            // "CREATE INDEX rakmana_ideleve ON rakmana (ideleve)" must appear as "CREATE INDEX
            // RAKMANA_IDELEVE ON RAKMANA(IDELEVE)" among the rakmana entries.
            if (o.sql.isEmpty() || !want.indexes.value(table).contains(normalisedDefinition(o.sql)))
                return QStringLiteral(
                           "الملف يحوي فهرسًا (index) على الجدول %1 لا يكتبه البرنامج: %2")
                    .arg(o.table, o.name);
            continue;
        }
        return QStringLiteral("الملف يحوي عنصرًا لا يعرفه البرنامج: %1 %2").arg(o.type, o.name);
    }
    // Missing tables are checked in declared order, and only the first one is named.
    for (const QString& table : tableNames())
        if (!found.contains(table.toLower()))
            return QStringLiteral("الجدول %1 غير موجود في الملف").arg(table);
    return {};
}

QString Schema::sql() {
    initSchemaResource();
    QFile f(QStringLiteral(":/zarvik/schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QStringList Schema::tableNames() {
    return parsed().order;
}

QList<FieldDef> Schema::fields(const QString& table) {
    return parsed().tables.value(table);
}

// Any declared type containing INT becomes Integer. Other types become Text, sized by the first
// parenthesised number or 20 when there is none; for example VARCHAR(25) gives 25 and TEXT gives
// 20.
FieldDef Schema::parseColumn(const QString& name, const QString& declaredType) {
    static const QRegularExpression sized(QStringLiteral(R"(\((\d+)\))"));
    FieldDef def;
    def.name = name;
    const QString upper = declaredType.toUpper();
    if (upper.contains(QLatin1String("INT"))) {
        def.type = FieldType::Integer;
        def.size = 0;
    } else {
        def.type = FieldType::Text;
        const auto m = sized.match(declaredType);
        def.size = m.hasMatch() ? m.captured(1).toInt() : 20;
    }
    return def;
}

} // namespace zarvik
