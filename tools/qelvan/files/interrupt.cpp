#include "files/interrupt.h"

#include <atomic>
#include <cerrno>
#include <csignal>

namespace qelvan {
namespace {

// Set in a handler, read by every thread: a lock-free atomic is safe for
// both, where a volatile sig_atomic_t is safe for the handler's own thread.
std::atomic<int> arrived{0};
static_assert(std::atomic<int>::is_always_lock_free, "the flag must be usable in a signal handler");

extern "C" void OnSignal(int signal) {
    const int savedErrno = errno;  // the code interrupted may be about to read it
    if (arrived != 0) {  // the second one: the user means it
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        errno = savedErrno;
        return;
    }
    arrived = signal;
    std::signal(signal, OnSignal);  // where the handler is reset on delivery
    errno = savedErrno;
}

}  // namespace

void InstallInterruptHandlers() {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
}

int InterruptSignal() noexcept { return arrived; }

int InterruptExitStatus() noexcept {
    const int signal = arrived;
    return signal != 0 ? 128 + signal : 0;
}

}  // namespace qelvan
