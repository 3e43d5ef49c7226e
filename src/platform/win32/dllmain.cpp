// The DLL builds its catalogue on process attach and releases it on detach.
#include "lifecycle/lifecycle.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        qel::ProcessAttach(instance);
        break;
    case DLL_PROCESS_DETACH:
        qel::ProcessDetach();
        break;
    default:  // thread attach and detach: nothing to do
        break;
    }
    return TRUE;  // attach succeeds even with an empty catalogue
}
