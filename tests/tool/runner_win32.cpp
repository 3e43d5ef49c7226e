// Windows: CreateProcess with the standard handles on temporary files.
#include "runner.h"

#include "support/library.h"

#include <windows.h>

namespace qeltool {

namespace fs = std::filesystem;

namespace {

// One argument as the C runtime's command-line parser reads it back.
std::string QuoteArgument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

HANDLE Inheritable(const fs::path& file) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileA(file.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

RunResult Run(const fs::path& program, const std::vector<std::string>& args, const fs::path& input = {}) {
    qeltest::TempDir temp;
    const fs::path out = temp.path() / "out.txt", err = temp.path() / "err.txt";
    std::string commandLine = QuoteArgument(program.string());
    for (const std::string& a : args)
        commandLine += " " + QuoteArgument(a);

    RunResult result;
    HANDLE o = Inheritable(out), e = Inheritable(err);
    HANDLE i = INVALID_HANDLE_VALUE;
    if (!input.empty()) {
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        i = CreateFileA(input.string().c_str(), GENERIC_READ, FILE_SHARE_READ, &sa, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = input.empty() ? GetStdHandle(STD_INPUT_HANDLE) : i;
    si.hStdOutput = o;
    si.hStdError = e;
    PROCESS_INFORMATION pi{};
    // Under a loaded Wine a process now and then fails to start at all: try
    // again a few times, and say why when it never does.
    bool started = false;
    DWORD startError = 0;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt > 0) Sleep(200);
        started = CreateProcessA(program.string().c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                 nullptr, nullptr, &si, &pi) != 0;
        if (!started) startError = GetLastError();
    }
    if (started) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(pi.hProcess, &code)) result.status = static_cast<int>(code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(o);
    CloseHandle(e);
    if (i != INVALID_HANDLE_VALUE) CloseHandle(i);
    result.out = ReadOutput(out);
    result.err = started ? ReadOutput(err) : "CreateProcess failed with error " + std::to_string(startError);
    return result;
}

}  // namespace

fs::path ProgramFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return fs::path(std::string(path, n)).parent_path();
}

RunResult RunTool(const std::vector<std::string>& args) {
    return Run(ProgramFolder() / QELVAN_TOOL_NAME, args);
}

RunResult RunToolWithInput(const std::vector<std::string>& args, const fs::path& input) {
    return Run(ProgramFolder() / QELVAN_TOOL_NAME, args, input);
}

RunResult RunToolWithLibraryIn(const fs::path& folder, const std::vector<std::string>& args) {
    // A program loads a DLL from its own folder first: copy both. Without
    // KORDAL32.DLL beside it the library falls back to its own folder.
    for (const char* name : {QELVAN_TOOL_NAME, "QELVAN32.DLL"})
        fs::copy_file(ProgramFolder() / name, folder / name, fs::copy_options::overwrite_existing);
    return Run(folder / QELVAN_TOOL_NAME, args);
}

std::string ConfigFileOfBuild() {
    // The stand-in KORDAL32.DLL beside the test programs names <its folder>\Config.
    return (ProgramFolder() / "Config" / "receiver.ini").string();
}

}  // namespace qeltool
