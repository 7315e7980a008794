#pragma once

#include <QString>
#include <functional>

namespace zarvik {

inline constexpr const char* kDatabaseFileName = "DB5000.db";

// Where the database lives, and with it the maintenance files and the safety copies.
//
// A portable program (a copied folder, the build folder): the database stays beside the
// executable. An installed program, whose folder the user may not write: the database lives in
// the user's data folder (QStandardPaths::AppDataLocation), made there from the packaged empty
// database on the first start. This is the one place that decides it; every file the program
// keeps beside the database is named through folder().
class DatabaseLocation {
public:
    // What the rule looks at; tests give their own.
    struct Environment {
        // True when the program may keep its files in the folder.
        std::function<bool(const QString& folder)> isWritable;
        // The user's data folder for the program.
        QString dataFolder;
        // The packaged empty database, copied into the data folder when none is there yet.
        QString emptyDatabase;
    };
    // The machine's own: a folder is writable when the user may write there, except under /usr,
    // which belongs to the package manager even for root.
    static Environment systemEnvironment(const QString& programDir);
    static bool writableFolder(const QString& folder);

    // Decides the place for the program in programDir and, for an installed program, prepares
    // the data folder: creates it and copies the packaged empty database there when no database
    // is there yet. Never replaces an existing database. A preparation that fails leaves the
    // database missing (the start-up then says so with its path) and says why in
    // preparationError().
    static DatabaseLocation resolve(const QString& programDir);
    static DatabaseLocation resolve(const QString& programDir, const Environment& environment);

    QString folder() const { return m_folder; } // ends with '/'
    QString databasePath() const;
    // A file beside the database.
    QString file(const QString& name) const { return m_folder + name; }
    // True when the database stays beside the executable.
    bool portable() const { return m_portable; }
    // True when this start made the database from the packaged empty one.
    bool madeFromEmpty() const { return m_madeFromEmpty; }
    QString preparationError() const { return m_error; }

private:
    QString m_folder;
    bool m_portable = true;
    bool m_madeFromEmpty = false;
    QString m_error;
};

} // namespace zarvik
