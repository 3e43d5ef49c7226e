// Stand-in for the sibling library that names the installation's folders:
// its ordinal 14 answers <its own folder>\<kind>\<fileName>, or an empty text
// when that does not fit the buffer, since a cut path would name another
// file.
//
// So that tests can see whether it ran, from where and how it was asked, it
// appends to two variables of the process environment: its own path and ";"
// when it is loaded (QELTEST_KORDAL32_LOADS), and "size,kind,fileName,reserved;"
// on every call (QELTEST_KORDAL32_CALLS).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

HMODULE g_self = nullptr;

void Append(const char* variable, const std::string& text) {
    char old[8192];
    const DWORD n = GetEnvironmentVariableA(variable, old, sizeof old);
    std::string value = (n > 0 && n < sizeof old) ? std::string(old, n) : std::string();
    value += text;
    SetEnvironmentVariableA(variable, value.c_str());
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_self = instance;
        char self[MAX_PATH];
        const DWORD n = GetModuleFileNameA(instance, self, MAX_PATH);
        Append("QELTEST_KORDAL32_LOADS", std::string(self, n < MAX_PATH ? n : 0) + ";");
    }
    return TRUE;
}

extern "C" int WINAPI ConfigPath(char* out, int outSize, const char* kind, const char* fileName,
                                 int reserved) {
    Append("QELTEST_KORDAL32_CALLS", std::to_string(outSize) + "," + kind + "," + fileName + "," +
                                         std::to_string(reserved) + ";");
    if (outSize <= 0) return 0;
    out[0] = '\0';
    char self[MAX_PATH];
    DWORD n = GetModuleFileNameA(g_self, self, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 0;
    char* slash = std::strrchr(self, '\\');
    if (slash != nullptr) slash[0] = '\0';
    int written =
        std::snprintf(out, static_cast<std::size_t>(outSize), "%s\\%s\\%s", self, kind, fileName);
    if (written <= 0 || written >= outSize) {
        out[0] = '\0';
        return 0;
    }
    return 1;
}
