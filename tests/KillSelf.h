#pragma once

// Ends the calling process at once, as a power cut or the task manager would: no destructor,
// no flush of a C library buffer, no exit handler. QProcess sees a crash.
#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif
#include <cstdlib>

namespace zarvik::test {

[[noreturn]] inline void killSelf() {
#ifdef _WIN32
    // The exit code QProcess::kill gives a process, which QProcess reports as a crash.
    TerminateProcess(GetCurrentProcess(), 0xf291);
#else
    ::kill(::getpid(), SIGKILL);
#endif
    std::abort();
}

} // namespace zarvik::test
