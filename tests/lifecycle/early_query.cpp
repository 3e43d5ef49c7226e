// A library of the host that queries from its own constructor, before the
// host's main starts: the library it calls is loaded and attached first, as
// its dependency. Exit must stay safe whatever such a start did.
//
// Its exit handler, registered here before main, runs after the libraries'
// destructors; it keeps the process alive a little longer, as a host that
// takes its time to exit does, so that the host's threads go on querying
// after the library's destructor ran.
#include "qelvan32.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

bool g_queried = false;

void LingerAtExit() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }

__attribute__((constructor)) void QueryAtLoad() {
    ReceiverEntry entry{};
    // Any answer will do: the library has read no catalogue of the test's.
    qel_GetReceiverEntryByNameOrAlias("Model0", &entry);
    g_queried = true;
    std::atexit(LingerAtExit);
}

}  // namespace

// Whether the query at load ran; the host calls it, so it links this
// library and can check.
#if defined(_WIN32)
extern "C" __declspec(dllexport) int qeltest_QueriedAtLoad() { return g_queried ? 1 : 0; }
#else
extern "C" __attribute__((visibility("default"))) int qeltest_QueriedAtLoad() { return g_queried ? 1 : 0; }
#endif
