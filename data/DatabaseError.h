#pragma once

#include "data/Error.h"

namespace zarvik {

// Every failure of the data layer is raised as this error; the window code reports it.
class DatabaseError : public Error {
public:
    using Error::Error;
};

// A database file whose schema is not this program's own: the text says why, in Arabic.
class SchemaError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

} // namespace zarvik
