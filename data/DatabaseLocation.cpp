/*
 * Picks the folder that holds the database. The program's own folder is used when it may be
 * written there, or when there is no writability check or no data folder to fall back on;
 * otherwise the user's data folder is used. For the data folder, resolve creates it and copies the
 * packaged empty database found by systemEnvironment into it, but only when no database file is
 * there yet. Failures are not thrown: they are recorded in the returned location as text, and its
 * folder still names the intended place.
 */
#include "data/DatabaseLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace zarvik {

namespace {

// Turns native separators into '/' and adds one trailing slash only when none is there, so
// "C:\Zarvik" becomes "C:/Zarvik/" and file names can be appended directly.
QString withSeparator(QString dir) {
    dir = QDir::fromNativeSeparators(dir);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

} // namespace

bool DatabaseLocation::writableFolder(const QString& folder) {
    // The path is made absolute and cleaned before the test, so "/usr/../home" is judged as
    // "/home", while "/usrlocal" is not taken for /usr.
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (absolute == QLatin1String("/usr") || absolute.startsWith(QLatin1String("/usr/")))
        return false;
    return QFileInfo(absolute).isWritable();
}

DatabaseLocation::Environment DatabaseLocation::systemEnvironment(const QString& programDir) {
    Environment env;
    env.isWritable = &DatabaseLocation::writableFolder;
    env.dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The package lays the empty database in share/zarvik beside the program's own folder
    // (lib/zarvik); a portable folder on a read-only medium brings its own beside the program.
    const QString dir = withSeparator(programDir);
    // Candidates are tried in this order and the first existing file wins; when none exists,
    // emptyDatabase stays empty and resolve reports that no packaged database was found.
    for (const QString& candidate : {dir + QStringLiteral("../../share/zarvik/"),
                                     dir + QStringLiteral("../share/zarvik/"), dir}) {
        const QString path = QDir::cleanPath(candidate + QLatin1String(kDatabaseFileName));
        if (QFileInfo(path).isFile()) {
            env.emptyDatabase = path;
            break;
        }
    }
    return env;
}

DatabaseLocation DatabaseLocation::resolve(const QString& programDir) {
    return resolve(programDir, systemEnvironment(programDir));
}

DatabaseLocation DatabaseLocation::resolve(const QString& programDir,
                                           const Environment& environment) {
    DatabaseLocation location;
    const QString dir = withSeparator(programDir);
    if (!environment.isWritable || environment.isWritable(dir) ||
        environment.dataFolder.isEmpty()) {
        location.m_folder = dir;
        return location;
    }
    location.m_portable = false;
    location.m_folder = withSeparator(environment.dataFolder);
    const QString database = location.databasePath();
    // An existing database is used as it stands, and madeFromEmpty stays false.
    if (QFileInfo::exists(database))
        return location;
    if (!QDir().mkpath(location.m_folder)) {
        location.m_error = QStringLiteral("Cannot create the folder %1")
                               .arg(QDir::toNativeSeparators(location.m_folder));
        return location;
    }
    if (environment.emptyDatabase.isEmpty() || !QFileInfo(environment.emptyDatabase).isFile()) {
        location.m_error = QStringLiteral("No packaged empty database was found");
        return location;
    }
    // Copied under a temporary name and renamed, so that a crash never leaves a half file
    // under the database's name.
    const QString part = database + QStringLiteral(".new");
    // A leftover from an earlier failed start is removed first, because QFile::copy does not
    // overwrite an existing file.
    QFile::remove(part);
    if (!QFile::copy(environment.emptyDatabase, part)) {
        location.m_error = QStringLiteral("Cannot copy %1 to %2")
                               .arg(QDir::toNativeSeparators(environment.emptyDatabase),
                                    QDir::toNativeSeparators(location.m_folder));
        QFile::remove(part);
        return location;
    }
    // The packaged file is read-only for the user; the clerk's copy must be written.
    QFile::setPermissions(part, QFile::permissions(part) | QFileDevice::ReadOwner |
                                    QFileDevice::WriteOwner);
    // The rename can only meet a free name here, since an existing database returned earlier; on
    // failure the temporary copy is removed so the next start begins clean.
    if (!QFile::rename(part, database)) {
        location.m_error = QStringLiteral("Cannot make %1").arg(QDir::toNativeSeparators(database));
        QFile::remove(part);
        return location;
    }
    location.m_madeFromEmpty = true;
    return location;
}

QString DatabaseLocation::databasePath() const {
    return m_folder + QLatin1String(kDatabaseFileName);
}

} // namespace zarvik
