// "qelvan rinex --fix" where it writes in place: what it must not replace,
// what it keeps of a gzip member, the compressed files it must refuse, the
// signals that stop it, and the temporary files a killed run left.
#include "rinex/compression.h"
#include "rinex_fixture.h"
#include "runner.h"
#include "support/library.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using qelvan::Compression;
using qeltool::RunResult;
using rinexfixture::Line;
using rinexfixture::Pad;

// A header whose type the sample catalogue writes otherwise ("Model12A"):
// --fix mends it.
std::string NeedsMend(const std::string& marker = "SITE") {
    std::string h = Line(Pad("     3.04", 20) + Pad("OBSERVATION DATA", 20) + "M", "RINEX VERSION / TYPE");
    h += Line(marker, "MARKER NAME");
    h += Line(Pad("4711", 20) + Pad("model 12a", 20) + "1.2", "REC # / TYPE / VERS");
    h += Line("", "END OF HEADER");
    return h + "> 2024 01 01 00 00  0.0000000  0  1\n";
}

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Fix(const std::vector<std::string>& paths) {
    std::vector<std::string> args = {"--dir", qeltool::SampleFolder().string(), "rinex", "--fix", "--in-place"};
    args.insert(args.end(), paths.begin(), paths.end());
    return args;
}

// A file marked read-only, and a file of two names, are refused as the edit
// commands refuse them, each name on its own line; --output is the way.
TEST(RinexInPlace, RefusesReadOnlyFilesAndFilesOfSeveralNames) {
    qeltest::TempDir dir;
    const std::string text = NeedsMend();
    const fs::path locked = dir.Write("a.24o", text), linked = dir.Write("b.24o", text), free = dir.Write("c.24o", text);
    const fs::path other = dir.path() / "d.24o";
    fs::permissions(locked, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::create_hard_link(linked, other);
    const RunResult r = qeltool::RunTool(Fix({qeltest::Narrow(dir.path())}));
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    const std::string refusal = ": not fixed: it is marked read-only; make it writable first if it is to change, or "
                                "write the mended file elsewhere with --output DIR";
    EXPECT_NE(r.out.find(qeltest::Narrow(locked) + refusal), std::string::npos) << r.out;
    for (const fs::path& name : {linked, other})
        EXPECT_NE(r.out.find(qeltest::Narrow(name) + ": not fixed: it has 2 names (hard links)"), std::string::npos)
            << r.out;
    EXPECT_EQ(r.out.find("another edit"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(qeltest::Narrow(free) + ": fixed"), std::string::npos) << r.out;
    for (const fs::path& kept : {locked, linked, other}) EXPECT_EQ(Bytes(kept), text) << kept;
    EXPECT_NE(Bytes(free), text);
}

// A mended gzip file keeps its member's header byte for byte.
TEST(RinexInPlace, AMendedGzipFileKeepsItsMemberHeader) {
    qeltest::TempDir dir;
    const std::string data = rinexfixture::Gzip(NeedsMend()).substr(10);
    const std::string header = std::string("\x1F\x8B\x08\x08\x11\x22\x33\x44\x00\x03", 10) + "SITE0010.24O" + '\0';
    const fs::path file = dir.Write("a.24o.gz", header + data);
    const RunResult r = qeltool::RunTool(Fix({qeltest::Narrow(file)}));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string after = Bytes(file);
    EXPECT_EQ(after.substr(0, header.size()), header);
    std::string back, error;
    ASSERT_TRUE(qelvan::Decompress(after, &back, &error)) << error;
    EXPECT_NE(back.find("Model12A"), std::string::npos);
}

// A whole stream followed by a cut one or by other bytes is an error of its
// own, in every form the build reads, and nothing is written.
TEST(RinexInPlace, ACutStreamOrTrailingBytesAreNotMended) {
    qeltest::TempDir dir;
    for (Compression kind : {Compression::kGzip, Compression::kBzip2, Compression::kZstd}) {
        if (!qelvan::CanWrite(kind)) continue;
        std::string whole, error;
        ASSERT_TRUE(qelvan::Compress(NeedsMend(), {kind, -1}, &whole, &error)) << error;
        for (const std::string& tail : {std::string("B"), std::string("BZh9"), std::string("BZh91AY&SY"),
                                        std::string("\x00junk", 5)}) {
            const std::string name = std::string(qelvan::CompressionName(kind)) + std::to_string(tail.size()) + ".24o";
            SCOPED_TRACE(name);
            const fs::path file = dir.Write(name, whole + tail);
            const RunResult r = qeltool::RunTool(Fix({qeltest::Narrow(file)}));
            EXPECT_EQ(r.status, 2) << r.out;
            EXPECT_NE(r.out.find(qeltest::Narrow(file) + ": error: the " + qelvan::CompressionName(kind)),
                      std::string::npos) << r.out;
            EXPECT_EQ(Bytes(file), whole + tail);
        }
    }
}

// Temporary files of the tool's own name that no write has open, in a
// folder walked or written, are named with how to remove them, and kept.
TEST(RinexInPlace, StaleTemporaryFilesAreNamed) {
    qeltest::TempDir dir, out;
    dir.Write("a.24o", NeedsMend());
    fs::create_directories(dir.path() / "site");
    const fs::path walked = dir.Write(".qelvan-0k2abcde", "x"), below = dir.Write("site/.qelvan-zz99zz99", "x");
    dir.Write(".qelvan-notours", "a name the tool never gives");
    RunResult r = qeltool::RunTool({"--dir", qeltool::SampleFolder().string(), "rinex", qeltest::Narrow(dir.path())});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::size_t at = r.err.find("qelvan: warning: 2 temporary files of qelvan left by a run that was killed or "
                                      "lost its power (no file needs them); remove them with rm, "
                                      "or del on Windows: '");
    ASSERT_NE(at, std::string::npos) << r.err;
    const std::string line = r.err.substr(at, r.err.find('\n', at) - at);
    EXPECT_NE(line.find(".qelvan-0k2abcde', '"), std::string::npos) << line;
    EXPECT_NE(line.find("site"), std::string::npos) << line;
    EXPECT_NE(line.find(".qelvan-zz99zz99'"), std::string::npos) << line;
    EXPECT_EQ(line.find("notours"), std::string::npos) << line;

    const fs::path written = out.Write(".qelvan-7777aaaa", "x");
    r = qeltool::RunTool({"--dir", qeltool::SampleFolder().string(), "rinex", "--fix", "--output",
                          qeltest::Narrow(out.path()), qeltest::Narrow(dir.path() / "a.24o")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("1 temporary file of qelvan left by a run that was killed or lost its power (no file needs "
                         "it); remove it with rm, or del on Windows: '"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find(written.filename().string() + "'\n"),
              std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(walked) && fs::exists(below) && fs::exists(written));
}

#ifndef _WIN32

// The tool's temporary files anywhere under folder.
std::vector<std::string> Temporaries(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().filename().string().rfind(".qelvan-", 0) == 0) found.push_back(e.path().string());
    return found;
}

// A run in place of more files than it may keep open (each staged file
// holds its temporary and its lock): its batches fit the limit, and every
// file is written.
TEST(RinexInPlace, MoreFilesThanMayBeOpenAtOnceAreAllWritten) {
    qeltest::TempDir dir, files;
    constexpr int kMany = 600;
    for (int i = 0; i < kMany; ++i) dir.Write("f" + std::to_string(1000 + i) + ".24o", NeedsMend());
    const pid_t pid = qeltool::StartTool(Fix({qeltest::Narrow(dir.path())}), files.path() / "out",
                                         files.path() / "err", 320);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << qeltool::ReadOutput(files.path() / "err");
    int written = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) written += Bytes(e.path()) != NeedsMend();
    EXPECT_EQ(written, kMany);
    EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>{});
}

class RinexSignals : public ::testing::Test {
protected:
    // Enough files that a run is still writing when a signal comes.
    void SetUp() override {
        for (int i = 0; i < kFiles; ++i) dir_.Write("f" + std::to_string(10000 + i) + ".24o", NeedsMend());
    }
    // Starts the tool on the folder with its output into files, allowed
    // few open files, so that its batches are small and it reports its
    // first while it writes the others.
    pid_t Start() {
        fs::remove(files_.path() / "out");
        return qeltool::StartTool(Fix({qeltest::Narrow(dir_.path())}), files_.path() / "out", files_.path() / "err",
                                  kOpenFiles);
    }
    // Waits until the run has reported its first batch.
    void WaitForOutput() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::error_code ec;
        const auto size = [&] {
            const std::uintmax_t n = fs::file_size(files_.path() / "out", ec);
            return ec ? 0 : n;
        };
        while (size() < 200 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    static constexpr int kFiles = 3000;
    static constexpr unsigned long kOpenFiles = 512;
    qeltest::TempDir dir_, files_;
};

// A signal that ends the run: no temporary file stays, the run exits with
// 128 plus the signal, and every file it replaced has its line.
TEST_F(RinexSignals, EachSignalLeavesNoTemporaryAndReportsWhatWasWritten) {
    for (int signal : {SIGHUP, SIGQUIT, SIGTERM}) {
        SCOPED_TRACE(signal);
        for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove(e.path());
        SetUp();
        const pid_t pid = Start();
        ASSERT_GT(pid, 0);
        WaitForOutput();
        ASSERT_EQ(kill(pid, signal), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal";
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_EQ(Temporaries(dir_.path()), std::vector<std::string>{});
        const std::string out = qeltool::ReadOutput(files_.path() / "out");
        int written = 0;
        for (const auto& e : fs::directory_iterator(dir_.path())) {
            if (Bytes(e.path()) == NeedsMend()) continue;
            ++written;
            EXPECT_NE(out.find(e.path().string() + ": fixed "), std::string::npos) << e.path() << " has no line";
        }
        EXPECT_GT(written, 0);
        EXPECT_LT(written, kFiles) << "the run ended before the signal";
        EXPECT_NE(qeltool::ReadOutput(files_.path() / "err").find("qelvan: interrupted after "), std::string::npos);
    }
}

// Two quick SIGINTs: the second ends the run at once and takes the
// temporary files of the writes under way with it.
TEST_F(RinexSignals, ASecondQuickSigintLeavesNoTemporary) {
    const pid_t pid = Start();
    ASSERT_GT(pid, 0);
    WaitForOutput();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // into the next batch
    ASSERT_EQ(kill(pid, SIGINT), 0);
    std::this_thread::sleep_for(std::chrono::microseconds(50));  // two deliveries, not one
    ASSERT_EQ(kill(pid, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) || (WIFEXITED(status) && WEXITSTATUS(status) == 130))
        << status;
    EXPECT_EQ(Temporaries(dir_.path()), std::vector<std::string>{});
}

// Runs the tool with its output into a pipe whose reader takes 10 bytes and
// goes (| head -c 10); the status as the shell sees it, and standard error.
std::pair<int, std::string> RunIntoClosedPipe(std::vector<std::string> argv, const fs::path& err) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {-1, ""};
    argv.insert(argv.begin(), (qeltool::ProgramFolder() / QELVAN_TOOL_NAME).string());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (e < 0 || dup2(pipeEnds[1], 1) < 0 || dup2(e, 2) < 0) _exit(127);
        close(pipeEnds[0]);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    char head[10];
    std::size_t got = 0;
    while (got < sizeof head) {
        const ssize_t n = read(pipeEnds[0], head + got, sizeof head - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(pipeEnds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return {-1, ""};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status) + 1000, qeltool::ReadOutput(err)};
}

// A closed output pipe stops the run as a signal does: a --fix run leaves no
// temporary file and says on standard error what it wrote; a scan ends as
// quietly as its reader did.
TEST_F(RinexSignals, AClosedOutputPipeStopsTheRunWithItsSummaryOnStandardError) {
    auto [status, err] = RunIntoClosedPipe(Fix({qeltest::Narrow(dir_.path())}), files_.path() / "err");
    EXPECT_EQ(status, 128 + SIGPIPE) << "more than 1000: ended by a signal";
    EXPECT_EQ(Temporaries(dir_.path()), std::vector<std::string>{});
    EXPECT_EQ(err.rfind("qelvan: the standard output was closed; ", 0), 0u) << err;
    EXPECT_NE(err.find(" fixed, "), std::string::npos) << err;

    std::tie(status, err) = RunIntoClosedPipe({"--dir", qeltool::SampleFolder().string(), "rinex",
                                               qeltest::Narrow(dir_.path())}, files_.path() / "err");
    EXPECT_EQ(status, 128 + SIGPIPE);
    EXPECT_EQ(err, "");
}

#endif  // !_WIN32

}  // namespace
