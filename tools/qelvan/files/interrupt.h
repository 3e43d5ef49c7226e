// Ctrl-C and SIGTERM as a flag that the tool's long loops and its file
// writer poll, so that a command stops at a safe point instead of mid-line.
#pragma once

namespace qelvan {

// From here on SIGINT and SIGTERM only set the flag; a second one of either
// ends the process at once with the usual status. Call it before a walk or
// a write that must finish its line, print its summary or remove its
// temporary file. Safe to call more than once.
void InstallInterruptHandlers();

// 0, or the signal that arrived since the handlers were installed.
int InterruptSignal() noexcept;

// The exit status a command returns when it stopped for InterruptSignal():
// 128 plus the signal (130 for SIGINT, 143 for SIGTERM).
int InterruptExitStatus() noexcept;

}  // namespace qelvan
