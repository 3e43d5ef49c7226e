// The shared object's entry points: it builds its catalogue when it is
// loaded and releases it in its destructor only when the caller is the
// process's last thread.
//
// The destructor cannot tell an unload by dlclose from the process's exit:
// no exit handler is sure to run before it, since one registered before
// the host's main starts (a query from another library's constructor) runs
// after the destructors. At exit the host's other threads may still be
// querying, so while any other thread runs the catalogue is left to the
// system, which reclaims it with the process.
#include "lifecycle/lifecycle.h"
#include "platform/platform.h"

namespace {

__attribute__((constructor)) void OnLoad() { qel::ProcessAttach(qel::platform::CurrentModule()); }

__attribute__((destructor)) void OnUnload() {
    qel::ProcessDetach(qel::platform::OtherThreadsRun());
}

}  // namespace
