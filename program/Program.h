#pragma once

class QApplication;

namespace zarvik {

class InstanceLock;

// Takes the lock that keeps one running program per database file. False, after telling the
// clerk in Arabic, when another running program holds it: this start then ends. A folder where
// no lock file can be made does not stop the start; the connection reports what it finds there.
bool claimDatabase(InstanceLock& lock);

// Start-up of the whole program on a running QApplication; returns the exit code.
int runProgram(QApplication& app);

} // namespace zarvik
