#pragma once

#include <QList>
#include <QString>

namespace zarvik {

enum class FieldType { Integer, Text };

// One declared field of a data set.
struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 20; // characters for text fields; 0 for integers
    bool autoIncrement = false;
};

// One entry of a database file's schema table (sqlite_master).
struct SchemaObject {
    QString type; // table, index, view, trigger
    QString name;
    QString table; // the table an index or a trigger belongs to
    QString sql;   // the definition text as SQLite keeps it; empty for SQLite's own indexes
};

// The committed schema, read from the program's resources.
class Schema {
public:
    // The schema file's text (CREATE statements).
    static QString sql();
    // Table names in declared order.
    static QStringList tableNames();
    // Field definitions of a table in declared order; empty for an unknown table.
    static QList<FieldDef> fields(const QString& table);
    // Parses a column's declared type ("VARCHAR(25)", "INTEGER") into a field definition.
    static FieldDef parseColumn(const QString& name, const QString& declaredType);

    // Why a database file's schema is not this program's: empty when every one of the program's
    // tables is there as the schema defines it (declared text sizes aside, so files made with
    // other widths stay readable), with no other index, and the file holds no trigger and no
    // view but the password record (whose form is checked where it is read). Tables of other
    // tools may stay: the program never reads them. The reason is Arabic text for the clerk.
    static QString refusal(const QList<SchemaObject>& objects);
    // A definition text reduced for comparison: declared sizes, letter case and spacing
    // dropped.
    static QString normalisedDefinition(const QString& sql);
};

} // namespace zarvik
