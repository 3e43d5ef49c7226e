#include "files/interrupt.h"

#include <csignal>

namespace qelvan {
namespace {

volatile std::sig_atomic_t arrived = 0;

extern "C" void OnSignal(int signal) {
    if (arrived != 0) {  // the second one: the user means it
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    arrived = signal;
    std::signal(signal, OnSignal);  // where the handler is reset on delivery
}

}  // namespace

void InstallInterruptHandlers() {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
}

int InterruptSignal() noexcept { return arrived; }

int InterruptExitStatus() noexcept { return arrived != 0 ? 128 + arrived : 0; }

}  // namespace qelvan
