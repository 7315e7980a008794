#pragma once

class QApplication;

namespace zarvik {

// Start-up of the whole program on a running QApplication; returns the exit code.
int runProgram(QApplication& app);

} // namespace zarvik
