#include "maintenance/SafetyCopies.h"

#include "data/DatabaseLocation.h"
#include "maintenance/FileWork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

namespace zarvik {

namespace {

QMutex& copyMutex() {
    static QMutex mutex;
    return mutex;
}

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd_HHmmss");

QString prefix() {
    return QFileInfo(QLatin1String(kDatabaseFileName)).completeBaseName() + QLatin1Char('_');
}

} // namespace

SafetyCopies::SafetyCopies(const QString& databasePath, Clock now)
    : m_database(databasePath), m_now(std::move(now)) {
    if (!m_now)
        m_now = [] { return QDateTime::currentDateTime(); };
}

QString SafetyCopies::folder() const {
    return QFileInfo(m_database).absolutePath() + QLatin1Char('/') + QLatin1String(kFolderName) +
           QLatin1Char('/');
}

QString SafetyCopies::fileName(const QDateTime& taken) {
    return prefix() + taken.toString(kTimeFormat) + QStringLiteral(".bak");
}

QDateTime SafetyCopies::takenAt(const QString& fileName) {
    static const QRegularExpression pattern(
        QStringLiteral("^%1(\\d{4}-\\d{2}-\\d{2}_\\d{6})\\.bak$")
            .arg(QRegularExpression::escape(prefix())));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return {};
    return QDateTime::fromString(match.captured(1), kTimeFormat);
}

QList<QDateTime> SafetyCopies::kept(QList<QDateTime> taken, const QDate& today) {
    std::sort(taken.begin(), taken.end(), std::greater<>());
    QList<QDateTime> keep;
    QList<QDate> days;
    QList<int> months; // year * 12 + month
    for (const QDateTime& t : std::as_const(taken)) {
        const QDate day = t.date();
        const int month = day.year() * 12 + day.month();
        bool keepIt = day == today; // today's copies wait for the day to end
        // The first copy met of a day or a month is its newest.
        if (!days.contains(day) && days.size() < kDailyCopies) {
            days.append(day);
            keepIt = true;
        }
        if (!months.contains(month) && months.size() < kMonthlyCopies) {
            months.append(month);
            keepIt = true;
        }
        if (keepIt)
            keep.append(t);
    }
    return keep;
}

QStringList SafetyCopies::copies() const {
    QList<QPair<QDateTime, QString>> found;
    const QStringList names = QDir(folder()).entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QDateTime t = takenAt(name);
        if (t.isValid())
            found.append({t, folder() + name});
    }
    std::sort(found.begin(), found.end());
    QStringList out;
    for (const auto& f : std::as_const(found))
        out.append(f.second);
    return out;
}

// The file's size and time, and SQLite's change counter in its header, which every committed
// write transaction advances: a database only read keeps all three.
QString SafetyCopies::stamp() const {
    const QFileInfo info(m_database);
    QFile file(m_database);
    QByteArray header;
    if (file.open(QIODevice::ReadOnly))
        header = file.read(100);
    const QByteArray counter = header.size() == 100 ? header.mid(24, 4).toHex() : QByteArray();
    return QStringLiteral("%1 %2 %3")
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(QString::fromLatin1(counter));
}

bool SafetyCopies::changedSinceLastCopy() const {
    QFile file(folder() + QLatin1String(kStampFileName));
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The last copy must still be there: one the clerk moved away is taken again.
    return lines.size() < 2 || !QFileInfo::exists(folder() + lines[0]) || lines[1] != stamp();
}

QString SafetyCopies::take(const std::atomic_bool* cancel) {
    QMutexLocker lock(&copyMutex());
    if (!QFileInfo(m_database).isFile() || !changedSinceLastCopy())
        return {};
    if (!QDir().mkpath(folder()))
        throw FileError(
            QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder())));
    // Stamped before the copy: a change made while the copy runs is taken next time.
    const QString before = stamp();
    const QString name = fileName(m_now());
    const QString target = folder() + name;
    // One step under one read lock: the program's own writes wait the copy's few tenths of a
    // second (well within their busy timeout) rather than restart it again and again.
    if (cancel && cancel->load())
        throw FileError(QStringLiteral("The copy was cancelled"));
    filework::copyDatabase(m_database, target, nullptr, cancel, -1);
    QSaveFile stampFile(folder() + QLatin1String(kStampFileName));
    if (!stampFile.open(QIODevice::WriteOnly) ||
        stampFile.write((name + QLatin1Char('\n') + before + QLatin1Char('\n')).toUtf8()) < 0 ||
        !stampFile.commit())
        throw FileError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(stampFile.fileName()),
                                                     stampFile.errorString()));
    prune();
    return target;
}

void SafetyCopies::prune() {
    const QStringList all = copies();
    QList<QDateTime> taken;
    for (const QString& path : all)
        taken.append(takenAt(QFileInfo(path).fileName()));
    const QList<QDateTime> keep = kept(taken, m_now().date());
    for (const QString& path : all)
        if (!keep.contains(takenAt(QFileInfo(path).fileName())))
            QFile::remove(path);
}

} // namespace zarvik
