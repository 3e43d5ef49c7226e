// The shared object's entry points: it builds its catalogue when it is
// loaded. It releases it when it is unloaded with dlclose, as the Windows
// DLL does on FreeLibrary, but leaves it to the system when the process
// exits: other threads of the host may still be querying it then.
#include "lifecycle/lifecycle.h"
#include "platform/platform.h"

namespace {

__attribute__((constructor)) void OnLoad() { qel::ProcessAttach(qel::platform::CurrentModule()); }

__attribute__((destructor)) void OnUnload() {
    qel::ProcessDetach(qel::platform::ProcessExiting());
}

}  // namespace
