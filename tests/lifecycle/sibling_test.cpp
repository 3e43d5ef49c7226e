// Where the DLL looks when it is loaded: the sibling KORDAL32.DLL in the
// DLL's own folder names <folder>\Config\receiver.ini, which is read when
// something exists there; otherwise the file beside the DLL is read. A
// KORDAL32.DLL anywhere else never runs. The stand-in sibling notes in the
// process environment when it is loaded and how it is asked.
#include "lifecycle/fixture.h"
#include "support/library.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qeltest::Library;
using qeltest::Narrow;
using qeltest::TempDir;

using lifecycle::Catalogue;
using lifecycle::Names;
using lifecycle::ReceiverNames;
using lifecycle::WriteFile;

const char kLoads[] = "QELTEST_KORDAL32_LOADS";
const char kCalls[] = "QELTEST_KORDAL32_CALLS";
const char kSibling[] = "KORDAL32.DLL";
// The one call of an attach: a buffer of 128 bytes, the folder kind, the
// file name and 0.
const char kTheCall[] = "128,Config,receiver.ini,0;";

std::string Environment(const char* variable) {
    char value[8192];
    const DWORD n = GetEnvironmentVariableA(variable, value, sizeof value);
    return n < sizeof value ? std::string(value, n) : std::string();
}

fs::path BuiltSibling() { return fs::path(qeltest::BuiltLibraryPath()).parent_path() / kSibling; }

// Copies QELVAN32.DLL, and the stand-in sibling when asked, into folder;
// returns the path of the DLL.
std::string Install(const fs::path& folder, bool withSibling) {
    const fs::path dll = folder / qeltest::LibraryFileName();
    fs::copy_file(qeltest::BuiltLibraryPath(), dll);
    if (withSibling) fs::copy_file(BuiltSibling(), folder / kSibling);
    return Narrow(dll);
}

class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path& folder) {
        GetCurrentDirectoryA(MAX_PATH, saved_);
        EXPECT_TRUE(SetCurrentDirectoryA(Narrow(folder).c_str())) << Narrow(folder);
    }
    ~CurrentFolder() { SetCurrentDirectoryA(saved_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    char saved_[MAX_PATH] = {};
};

void ForgetSiblingNotes() {
    SetEnvironmentVariableA(kLoads, nullptr);
    SetEnvironmentVariableA(kCalls, nullptr);
}

enum class AtConfigPath { kNothing, kFile, kFolder };

TEST(SiblingTest, ItsPathIsReadWhenSomethingExistsThere) {
    const struct {
        const char* what;          // what exists at the path the sibling names
        std::size_t folderLength;  // 0: the temp folder itself
        AtConfigPath at;
        Names receivers;
    } cases[] = {
        {"a file", 0, AtConfigPath::kFile, {"InConfig"}},
        {"nothing", 0, AtConfigPath::kNothing, {"Beside"}},
        {"a folder", 0, AtConfigPath::kFolder, {}},
        // <folder>\Config\receiver.ini is the folder and 20 characters.
        {"a file, path of 127 characters", 107, AtConfigPath::kFile, {"InConfig"}},
        {"a file, path of 128 characters", 108, AtConfigPath::kFile, {"Beside"}},
    };
    for (const auto& c : cases) {
        ForgetSiblingNotes();
        TempDir dir;
        fs::path folder = dir.path();
        if (c.folderLength > 0) {
            folder /= std::string(c.folderLength - Narrow(folder).size() - 1, 'k');
            fs::create_directory(folder);
            ASSERT_EQ(Narrow(folder).size(), c.folderLength);
        }
        const std::string dll = Install(folder, true);
        WriteFile(folder / "receiver.ini", Catalogue("Beside"));
        if (c.at == AtConfigPath::kFile)
            WriteFile(folder / "Config\\receiver.ini", Catalogue("InConfig"));
        if (c.at == AtConfigPath::kFolder) fs::create_directories(folder / "Config\\receiver.ini");

        Library lib;
        ASSERT_TRUE(lib.Open(dll)) << dll;
        EXPECT_EQ(ReceiverNames(lib), c.receivers) << c.what;
        EXPECT_EQ(Environment(kLoads), Narrow(folder / kSibling) + ";") << c.what;
        EXPECT_EQ(Environment(kCalls), kTheCall) << c.what;

        // The path chosen at attach stays in force; qel_Initialize never asks
        // the sibling again.
        EXPECT_EQ(lib.Initialize(nullptr), c.receivers.empty() ? 1 : 0) << c.what;
        EXPECT_EQ(ReceiverNames(lib), c.receivers) << c.what;
        EXPECT_EQ(lib.InitializeFrom(folder), 0) << c.what;
        EXPECT_EQ(Environment(kCalls), kTheCall) << c.what;
        lib.Close();
    }
}

TEST(SiblingTest, NoneBesideTheLibraryMeansTheFileBesideItAndNoSiblingRuns) {
    // A sibling planted in the current folder would name a catalogue of its
    // own. The test program's folder holds one as well, so a load through
    // the search path would run that one: the notes show either.
    TempDir empty, planted, installed;
    fs::copy_file(BuiltSibling(), planted.path() / kSibling);
    WriteFile(planted.path() / "Config\\receiver.ini", Catalogue("Planted"));
    WriteFile(planted.path() / "receiver.ini", Catalogue("Planted"));
    WriteFile(installed.path() / "receiver.ini", Catalogue("Beside"));
    const std::string dll = Install(installed.path(), false);

    for (const TempDir* current : {&empty, &planted}) {
        ForgetSiblingNotes();
        CurrentFolder cd(current->path());
        Library lib;
        ASSERT_TRUE(lib.Open(dll)) << dll;
        EXPECT_EQ(ReceiverNames(lib), Names{"Beside"}) << Narrow(current->path());
        EXPECT_EQ(Environment(kLoads), "") << Narrow(current->path());
        EXPECT_EQ(GetModuleHandleA(kSibling), nullptr);
        lib.Close();
    }
}

}  // namespace
