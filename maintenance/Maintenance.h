#pragma once

#include "maintenance/SafetyCopies.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <initializer_list>
#include <memory>

class QThread;

namespace zarvik {

class Connection;
class DataSet;
class Tdm;

// The database menu's maintenance commands: backup, restore and emptying followed by
// compaction. They work on the data module's connection and data sets and on the database file
// beside the executable. The register window raises them through its signals.
class Maintenance : public QObject {
    Q_OBJECT
public:
    explicit Maintenance(Tdm& module, QObject* parent = nullptr);
    // A safety copy still being taken is stopped (nothing half written is left).
    ~Maintenance() override;

    // The start's automatic safety copy, taken on a worker thread so the window never waits
    // for it; a failure is told once, on the window's thread, when the copy has ended.
    void startSafetyCopy();
    // Waits until the start's safety copy has ended and its outcome has been told.
    void waitForSafetyCopy();
    bool safetyCopyRunning() const;
    // The safety copy taken before a restore or an emptying, on this thread. True when the
    // copies are up to date; a failure is told once and never stops the command.
    bool takeSafetyCopy();
    // The last automatic safety copy this run took (empty when none was needed).
    QString lastSafetyCopy() const { return m_lastSafetyCopy; }
    // The folder the restore dialog opens in: the clerk's own folder when a .bak lies there
    // (the folder of the last backup or restore, then the working folder), else the safety
    // copies' folder when it holds copies; empty for the dialog's default.
    QString restoreFolder() const;
    // The clock that names the safety copies and tells the day (tests give a made-up one).
    SafetyCopies::Clock safetyClock;

    // Writes a compacted copy of the database and moves it over the database's name, after a
    // safety copy of the database to path + ".bak". True when the compacted file has replaced
    // the database. The data module's connection must be closed.
    bool CompactAndRepair(const QString& path, const QString& password);

    // The database's folder, as the empty command last took it.
    QString monChemain;

public slots:
    void N16Click(); // backup to a file the clerk names
    void N17Click(); // restore from a backup copy
    void N19Click(); // empty the register, then compact the file

private:
    QStringList connectionParams() const;
    // Tests the restore work copy through a second connection made from the main one's
    // parameters: password, integrity, and the five tables with their fields.
    // A work copy refused for its schema gives the Arabic reason.
    bool testWorkCopy(const QString& workCopy, QString* reason) const;
    // True, after telling the clerk, while an import pass holds the database's writes.
    bool refusedDuringImport() const;
    // Deletes the rows of BenefisTable that pass its filter, in one transaction.
    void deleteShownBeneficiaries();
    void openDataSets(std::initializer_list<DataSet*> sets);
    void safetyCopyEnded(const QString& copy, const QString& error);
    Tdm& m_dm;
    QThread* m_copyThread = nullptr;
    std::atomic_bool m_cancelCopy{false};
    bool m_copyFailureShown = false;
    QString m_lastSafetyCopy;
};

// The program-wide maintenance commands, beside the data module.
extern Maintenance* maintenance;

} // namespace zarvik
