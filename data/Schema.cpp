#include "data/Schema.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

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
            for (const QString& line : m.captured(2).split(QLatin1Char(','))) {
                const auto c = column.match(line.trimmed());
                if (!c.hasMatch())
                    continue;
                FieldDef def = Schema::parseColumn(c.captured(1), c.captured(2));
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

} // namespace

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
