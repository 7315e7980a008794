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
};

} // namespace zarvik
