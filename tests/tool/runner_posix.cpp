// Linux: fork and exec, output into temporary files.
#include "runner.h"

#include "support/library.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace qeltool {

namespace fs = std::filesystem;

namespace {

// Starts program with its output into out and err, its standard input
// from input when one is given, and at most openFiles files open when not 0.
pid_t Spawn(const fs::path& program, const std::vector<std::string>& args, const std::string& libraryPath,
            const fs::path& out, const fs::path& err, const fs::path& input = {}, unsigned long openFiles = 0) {
    // The strings and the pointer array are built before the fork, and pointers aims into argv, so
    // argv must not grow or move after it is taken. execv needs the closing null to find the end.
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Descriptors 1 and 2 survive the exec, which is how the program's output lands in the
        // files. A failed step ends the child with 127, which the caller sees as an ordinary exit
        // status.
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(127);
        if (!input.empty()) {
            int i = open(input.c_str(), O_RDONLY);
            if (i < 0 || dup2(i, 0) < 0) _exit(127);
        }
        if (!libraryPath.empty()) setenv("LD_LIBRARY_PATH", libraryPath.c_str(), 1);
        // Soft and hard limit are set alike, so the program cannot raise its own limit again.
        const struct rlimit limit = {openFiles, openFiles};
        if (openFiles != 0 && setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(127);
        execv(pointers[0], pointers.data());
        // Reached only when execv failed. _exit skips the exit handlers and the stdio buffers
        // copied from the test process, which would otherwise run or be written twice.
        _exit(127);
    }
    return pid;
}

RunResult Run(const fs::path& program, const std::vector<std::string>& args,
              const std::string& libraryPath, const fs::path& input = {}) {
    qeltest::TempDir temp;
    const fs::path out = temp.path() / "out.txt", err = temp.path() / "err.txt";
    RunResult result;
    const pid_t pid = Spawn(program, args, libraryPath, out, err, input);
    int status = 0;
    // A failed fork or a death by signal leaves the status at -1, which no normal exit gives, as
    // those are 0 to 255.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    result.out = ReadOutput(out);
    result.err = ReadOutput(err);
    return result;
}

}  // namespace

pid_t StartTool(const std::vector<std::string>& args, const fs::path& out, const fs::path& err,
                unsigned long openFiles) {
    // Nothing here waits for the process: the caller must reap it with waitpid.
    return Spawn(ProgramFolder() / QELVAN_TOOL_NAME, args, "", out, err, {}, openFiles);
}

fs::path ProgramFolder() {
    char self[PATH_MAX];
    // readlink adds no terminating null, so the length it returns bounds the string; a failure
    // gives an empty path.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return fs::path(std::string(self, n > 0 ? static_cast<std::size_t>(n) : 0)).parent_path();
}

RunResult RunTool(const std::vector<std::string>& args) {
    return Run(ProgramFolder() / QELVAN_TOOL_NAME, args, "");
}

RunResult RunToolWithInput(const std::vector<std::string>& args, const fs::path& input) {
    return Run(ProgramFolder() / QELVAN_TOOL_NAME, args, "", input);
}

RunResult RunToolWithLibraryIn(const fs::path& folder, const std::vector<std::string>& args) {
    // The tool keeps its own path; the loader takes the library from folder.
    fs::copy_file(qeltest::BuiltLibraryPath(), folder / QELVAN_LIBRARY_SONAME,
                  fs::copy_options::overwrite_existing);
    return Run(ProgramFolder() / QELVAN_TOOL_NAME, args, folder.string());
}

std::string ConfigFileOfBuild() { return QELVAN32_SYSCONFDIR "/qelvan32/receiver.ini"; }

}  // namespace qeltool
