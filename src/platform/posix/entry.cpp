// The shared object builds its catalogue when it is loaded and releases it
// when it is unloaded, as the Windows DLL does in DllMain.
#include "lifecycle/lifecycle.h"
#include "platform/platform.h"

namespace {

__attribute__((constructor)) void OnLoad() { qel::ProcessAttach(qel::platform::CurrentModule()); }

__attribute__((destructor)) void OnUnload() { qel::ProcessDetach(); }

}  // namespace
