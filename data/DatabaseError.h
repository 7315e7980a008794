#pragma once

#include "data/Error.h"

namespace zarvik {

// Every failure of the data layer is raised as this error; the window code reports it.
class DatabaseError : public Error {
public:
    using Error::Error;
};

} // namespace zarvik
