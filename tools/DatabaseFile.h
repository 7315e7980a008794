#pragma once

#include <QString>

namespace zarvik {

// Makes an empty database file from the committed schema, with a salted hash of the given
// password. Refuses to touch an existing file. Throws DatabaseError.
void createDatabaseFile(const QString& path, const QString& password);

} // namespace zarvik
