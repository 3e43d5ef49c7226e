// The DLL's entry point: it builds the catalogue on process attach and
// releases it on detach.
// A detach with a non-null reserved pointer is the process terminating:
// the catalogue is then left to the system, since threads that Windows has
// not yet stopped may still read it, and the heap is about to go anyway.
#include "lifecycle/lifecycle.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        qel::ProcessAttach(instance);
        break;
    case DLL_PROCESS_DETACH:
        qel::ProcessDetach(reserved != nullptr);
        break;
    default:  // thread attach and detach: nothing to do
        break;
    }
    return TRUE;  // attach succeeds even with an empty catalogue
}
