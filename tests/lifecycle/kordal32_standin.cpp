// Stand-in for the sibling library that names the installation's folders:
// its ordinal 14 answers <its own folder>\<kind>\<fileName>.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

HMODULE g_self = nullptr;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_self = instance;
    return TRUE;
}

extern "C" int WINAPI ConfigPath(char* out, int outSize, const char* kind, const char* fileName,
                                 int /*reserved*/) {
    char self[MAX_PATH];
    DWORD n = GetModuleFileNameA(g_self, self, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 0;
    char* slash = std::strrchr(self, '\\');
    if (slash != nullptr) slash[0] = '\0';
    int written = std::snprintf(out, static_cast<std::size_t>(outSize), "%s\\%s\\%s", self, kind,
                                fileName);
    return written > 0 && written < outSize;
}
