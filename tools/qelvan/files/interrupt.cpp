#include "files/interrupt.h"

#include "files/checked_write_os.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace qelvan {
namespace {

// Set in a handler, read by every thread: a lock-free atomic is safe for
// both, where a volatile sig_atomic_t is safe for the handler's own thread.
std::atomic<int> arrived{0};
std::atomic<int> endings{0};  // of the signals but SIGPIPE
static_assert(std::atomic<int>::is_always_lock_free, "the flag must be usable in a signal handler");

// The temporary files' paths, each owned by its slot: a slot is taken with
// a compare-and-swap and emptied with an exchange; a path is freed only
// when no handler is reading the slots.
constexpr std::size_t kSlots = 16384;
std::atomic<char*> slots[kSlots];
// Where the next look for an empty slot starts: slots are taken and let go
// mostly in turn, so that one is found at once however many are taken.
std::atomic<std::size_t> nextSlot{0};
std::atomic<int> removing{0};
static_assert(std::atomic<char*>::is_always_lock_free, "the slots must be usable in a signal handler");

#ifdef SIGPIPE
constexpr int kPipe = SIGPIPE;
#else
constexpr int kPipe = -1;
#endif

const int kEnding[] = {
    SIGINT, SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
#ifdef SIGQUIT
    SIGQUIT,
#endif
#ifdef SIGBREAK
    SIGBREAK,
#endif
};

extern "C" void OnSignal(int signal) {
    const int savedErrno = errno;  // the code interrupted may be about to read it
    int none = 0;
    arrived.compare_exchange_strong(none, signal);
    std::signal(signal, OnSignal);  // where the handler is reset on delivery
    if (signal != kPipe && ++endings > 1) {  // the second one: the user means it
        ++removing;
        for (std::atomic<char*>& slot : slots)
            if (const char* path = slot.load()) write_os::RemoveNow(path);
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        --removing;
    }
    errno = savedErrno;
}

}  // namespace

void InstallInterruptHandlers() {
    for (int signal : kEnding) std::signal(signal, OnSignal);
    if (kPipe != -1) std::signal(kPipe, OnSignal);
}

int InterruptSignal() noexcept { return arrived; }

bool OutputClosed() noexcept { return kPipe != -1 && arrived == kPipe; }

int InterruptExitStatus() noexcept {
    const int signal = arrived;
    return signal != 0 ? 128 + signal : 0;
}

std::size_t RegisterTemporary(const char* path) {
    char* copy = static_cast<char*>(std::malloc(std::strlen(path) + 1));
    if (copy == nullptr) return kNoSlot;
    std::strcpy(copy, path);
    const std::size_t start = nextSlot.load(std::memory_order_relaxed);
    for (std::size_t n = 0; n < kSlots; ++n) {
        const std::size_t i = (start + n) % kSlots;
        char* empty = nullptr;
        if (slots[i].load(std::memory_order_relaxed) == nullptr && slots[i].compare_exchange_strong(empty, copy)) {
            nextSlot.store((i + 1) % kSlots, std::memory_order_relaxed);
            return i;
        }
    }
    std::free(copy);
    return kNoSlot;
}

void ForgetTemporary(std::size_t slot) {
    if (slot >= kSlots) return;
    char* path = slots[slot].exchange(nullptr);
    while (removing.load() != 0) std::this_thread::yield();  // a handler on another thread may hold it
    std::free(path);
}

}  // namespace qelvan
