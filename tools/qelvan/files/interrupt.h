// The signals that end the tool as a flag that its long loops and its file
// writer poll, so that a command stops at a safe point instead of mid-line,
// and the temporary files that a second signal removes on its way out.
#pragma once

#include <cstddef>

namespace qelvan {

// From here on SIGINT, SIGTERM, SIGHUP, SIGQUIT (Windows: SIGINT, SIGTERM,
// SIGBREAK) and SIGPIPE, a write to a closed output pipe, only set the flag.
// A second one of the first kinds ends the process at once with the usual
// status, after removing every temporary file registered; SIGPIPE never
// does (it comes again with each write to the closed pipe). Call it before
// a walk or a write that must finish its line, print its summary or remove
// its temporary file. Safe to call more than once.
void InstallInterruptHandlers();

// 0, or the first signal that arrived since the handlers were installed.
int InterruptSignal() noexcept;

// True when that signal is SIGPIPE: the output went, not the user.
bool OutputClosed() noexcept;

// The exit status a command returns when it stopped for InterruptSignal():
// 128 plus the signal (130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP,
// 131 for SIGQUIT, 141 for a closed output pipe).
int InterruptExitStatus() noexcept;

// A temporary file that a signal ending the process removes: registered
// from when it is created until it is renamed or removed. Returns the slot
// to forget; kNoSlot when every slot is taken (it is then not removed).
constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
std::size_t RegisterTemporary(const char* path);
void ForgetTemporary(std::size_t slot);

}  // namespace qelvan
