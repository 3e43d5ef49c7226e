// The catalogue's life as a host sees it: the file read when the library is
// loaded, qel_Initialize with a folder, "" or null and its 0/1 result, the
// 127-character limit of the configuration path, and qel_Free.
#include "lifecycle/fixture.h"
#include "support/library.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

// The installation's configuration file of the native build; the build may
// name it (sysconfdir is chosen when the build is configured). On Windows
// the sibling library names a folder beside each copy, which the tests
// control, so this path names nothing there.
#ifndef QEL_TEST_INSTALLED_CONFIG
#define QEL_TEST_INSTALLED_CONFIG "/usr/local/etc/qelvan32/receiver.ini"
#endif

namespace {

namespace fs = std::filesystem;
using qeltest::Library;
using qeltest::Narrow;
using qeltest::TempDir;

using lifecycle::Catalogue;
using lifecycle::Names;
using lifecycle::ReceiverNames;
using lifecycle::WriteFile;

const char kSeparator = static_cast<char>(fs::path::preferred_separator);
const std::string kFileName = "receiver.ini";

Names ManufacturerNames(const Library& lib) {
    Names names;
    QelCursor cursor = nullptr;
    ManufacturerEntry entry{};
    while (lib.GetNextManufacturerEntry(&cursor, &entry) == QEL_FOUND)
        names.emplace_back(entry.name, strnlen(entry.name, sizeof entry.name));
    return names;
}

// Rewrites a file and moves its time stamp on: the system's profile
// functions may keep a parsed file for as long as its time stamp stands.
void Rewrite(const TempDir& dir, const std::string& name, const std::string& bytes) {
    const fs::path file = dir.path() / name;
    const auto before = fs::last_write_time(file);
    dir.Write(name, bytes);
    fs::last_write_time(file, before + std::chrono::seconds(2));
}

// The temp folder as the library will see it (the native library resolves
// links in its own path), so that lengths can be counted.
fs::path Resolved(const TempDir& dir) { return fs::canonical(dir.path()); }

// A folder below base whose path is exactly length characters long, made of
// nested folders.
fs::path FolderOfLength(const fs::path& base, std::size_t length) {
    fs::path folder = base;
    std::size_t left = length - Narrow(base).size();
    for (char level = 'a'; left > 0; ++level) {
        const std::size_t name = left > 41 ? 30 : left - 1;  // each level adds a separator
        folder /= std::string(name, level);
        left -= name + 1;
    }
    fs::create_directories(folder);
    EXPECT_EQ(Narrow(folder).size(), length) << Narrow(folder);
    return folder;
}

// The current folder for one scope.
class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path& folder) : saved_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~CurrentFolder() {
        std::error_code ignored;
        fs::current_path(saved_, ignored);
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    fs::path saved_;
};

// ---- qel_Initialize ----------------------------------------------------------

class ReloadTest : public ::testing::Test {
protected:
    void TearDown() override { lib_.Free(); }
    Library& lib_ = qeltest::SharedLibrary();
};

TEST_F(ReloadTest, ReturnsZeroOnlyWhenBothListsHoldAnEntry) {
    const std::string receivers = "[Receivers]\n0=Model12A\n[Model12A]\nManufacturer=MakerA\n";
    const std::string manufacturers = "[Manufacturers]\n0=MakerA\n";
    struct Case {
        const char* what;
        bool writeFile;
        std::string ini;
        int result;
        Names receivers, manufacturers;
    } cases[] = {
        {"no file in the folder", false, "", 1, {}, {}},
        {"empty file", true, "", 1, {}, {}},
        {"receivers only", true, receivers, 1, {"Model12A"}, {}},
        {"manufacturers only", true, manufacturers, 1, {}, {"MakerA"}},
        {"both lists", true, receivers + manufacturers, 0, {"Model12A"}, {"MakerA"}},
        {"no file, after a full catalogue", false, "", 1, {}, {}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.writeFile) dir.Write(kFileName, c.ini);
        EXPECT_EQ(lib_.InitializeFrom(dir.path()), c.result) << c.what;
        EXPECT_EQ(ReceiverNames(lib_), c.receivers) << c.what;
        EXPECT_EQ(ManufacturerNames(lib_), c.manufacturers) << c.what;
    }
}

TEST_F(ReloadTest, AddsASeparatorOnlyWhenTheFolderLacksOne) {
    // On Windows both end bytes are separators of the same folder. Natively
    // only '/' is: "back\" names a folder whose name ends in a backslash,
    // and the file "back\receiver.ini" beside it is another file.
    TempDir dir;
    dir.Write("plain/" + kFileName, Catalogue("Plain"));
#ifdef _WIN32
    dir.Write("back\\" + kFileName, Catalogue("Backslash"));
#else
    dir.Write("back\\" + kFileName, Catalogue("BesideTheFolder"));
    dir.Write("back\\/" + kFileName, Catalogue("Backslash"));
#endif
    dir.Write("fwd/" + kFileName, Catalogue("Slash"));
    const std::string root = Narrow(dir.path()) + kSeparator;
    const struct {
        std::string folder;
        const char* receiver;
    } cases[] = {
        {root + "plain", "Plain"},
        {root + "back\\", "Backslash"},
        {root + "fwd/", "Slash"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lib_.Initialize(c.folder.c_str()), 0) << c.folder;
        EXPECT_EQ(ReceiverNames(lib_), Names{c.receiver}) << c.folder;
    }
}

TEST_F(ReloadTest, PathOf127CharactersIsTheLongestRead) {
    // Every folder that is too long also holds the file that a cut path
    // would name, so a cut shows as a catalogue.
    TempDir dir;
    const fs::path base = Resolved(dir) / "len";
    const std::size_t room = 127 - kFileName.size() - 1;  // the folder of a 127-character path
    const fs::path fits = FolderOfLength(base, room);
    const fs::path shorter = FolderOfLength(base, room - 1);
    const fs::path longer = FolderOfLength(base, room + 1);
    WriteFile(shorter / kFileName, Catalogue("Path126"));
    WriteFile(fits / kFileName, Catalogue("Path127"));
    WriteFile(longer / kFileName, Catalogue("Path128"));
    WriteFile(longer / kFileName.substr(0, kFileName.size() - 1), Catalogue("CutTo127"));
    // A folder argument of 4000 characters that starts with the folder that
    // fits: keeping what fits of it would read that folder's file.
    std::string huge = Narrow(fits) + kSeparator;
    huge.resize(4000, 'x');

    const struct {
        std::string folder;
        int result;
        Names receivers;
    } cases[] = {
        {Narrow(shorter), 0, {"Path126"}},
        {Narrow(fits), 0, {"Path127"}},
        {Narrow(fits) + kSeparator, 0, {"Path127"}},
        {Narrow(fits) + '/', 0, {"Path127"}},
        {Narrow(longer), 1, {}},
        {Narrow(longer) + kSeparator, 1, {}},
        {huge, 1, {}},
    };
    for (const auto& c : cases) {
        const std::string shown =
            c.folder.substr(0, 160) + " (" + std::to_string(c.folder.size()) + " characters)";
        EXPECT_EQ(lib_.Initialize(c.folder.c_str()), c.result) << shown;
        EXPECT_EQ(ReceiverNames(lib_), c.receivers) << shown;
        ReceiverEntry entry{};
        if (c.receivers.empty()) {
            EXPECT_EQ(lib_.GetReceiverEntryById(12, &entry), QEL_NOT_FOUND) << shown;
        }
    }
}

TEST_F(ReloadTest, NullReadsTheSameFileAgainWithItsEdits) {
    TempDir dir;
    dir.Write(kFileName, Catalogue("Model12A"));
    ASSERT_EQ(lib_.InitializeFrom(dir.path()), 0);
    EXPECT_EQ(ReceiverNames(lib_), Names{"Model12A"});

    Rewrite(dir, kFileName, Catalogue("Model345B"));
    EXPECT_EQ(lib_.Initialize(nullptr), 0);
    EXPECT_EQ(ReceiverNames(lib_), Names{"Model345B"});

    // Still that file, with no fallback anywhere else once it is gone.
    fs::remove(dir.path() / kFileName);
    EXPECT_EQ(lib_.Initialize(nullptr), 1);
    EXPECT_EQ(ReceiverNames(lib_), Names{});
}

TEST_F(ReloadTest, EmptyStringReadsTheCurrentFolder) {
    TempDir earlier, here, bare;
    earlier.Write(kFileName, Catalogue("Earlier"));
    here.Write(kFileName, Catalogue("Here"));
    ASSERT_EQ(lib_.InitializeFrom(earlier.path()), 0);
    {
        CurrentFolder cd(here.path());
        EXPECT_EQ(lib_.Initialize(""), 0);
        EXPECT_EQ(ReceiverNames(lib_), Names{"Here"});
    }
    {
        // Not the folder in force before: a current folder without the file
        // gives an empty catalogue.
        ASSERT_EQ(lib_.InitializeFrom(earlier.path()), 0);
        CurrentFolder cd(bare.path());
        EXPECT_EQ(lib_.Initialize(""), 1);
        EXPECT_EQ(ReceiverNames(lib_), Names{});
    }
}

// ---- qel_Free ---------------------------------------------------------------

TEST_F(ReloadTest, AfterFreeEveryQueryFindsNothingUntilTheNextInitialize) {
    TempDir dir;
    dir.Write(kFileName,
              "[Receivers]\n0=Model12A\n"
              "[Model12A]\nRxId=12\nOldRxId=7\nManufacturer=MakerA\nAliasN=1\nAlias0=M12A\n"
              "Parms0=1;2;3;4\n"
              "[Manufacturers]\n0=MakerB\n1=MakerA\n");
    ASSERT_EQ(lib_.InitializeFrom(dir.path()), 0);

    // Every output record starts as a sentinel, so that a write shows.
    struct Outputs {
        ReceiverEntry receiver;
        AliasEntry alias;
        ManufacturerEntry manufacturer;
        BlueBookEntry blueBook;
        ExtendedObsParms extended;
        QelCursor cursor;
    } out, pristine;
    std::memset(&pristine, 0xA5, sizeof pristine);
    pristine.cursor = nullptr;
    const struct {
        const char* query;
        int (*call)(Library&, Outputs&);
    } queries[] = {
        {"ById", [](Library& l, Outputs& o) { return l.GetReceiverEntryById(12, &o.receiver); }},
        {"ByName",
         [](Library& l, Outputs& o) { return l.GetReceiverEntryByName("Model12A", &o.receiver); }},
        {"ByNameOrAlias",
         [](Library& l, Outputs& o) {
             return l.GetReceiverEntryByNameOrAlias("M12A", &o.receiver);
         }},
        {"ByOldCVRId",
         [](Library& l, Outputs& o) { return l.GetReceiverEntryByOldCVRId(7, 1, &o.receiver); }},
        {"NextReceiver",
         [](Library& l, Outputs& o) { return l.GetNextReceiverEntry(&o.cursor, &o.receiver, 1); }},
        {"NextCVRReceiver",
         [](Library& l, Outputs& o) {
             return l.GetNextCVRReceiverEntry(&o.cursor, &o.receiver, 1);
         }},
        {"NextAlias",
         [](Library& l, Outputs& o) { return l.GetNextAliasEntry(12, &o.cursor, &o.alias); }},
        {"NextManufacturer",
         [](Library& l, Outputs& o) {
             return l.GetNextManufacturerEntry(&o.cursor, &o.manufacturer);
         }},
        {"ManufacturerByName",
         [](Library& l, Outputs& o) {
             return l.GetManufacturerEntryByName("MakerA", &o.manufacturer);
         }},
        {"ManufacturerById",
         [](Library& l, Outputs& o) { return l.GetManufacturerEntryById(1, &o.manufacturer); }},
        {"BlueBook",
         [](Library& l, Outputs& o) { return l.GetBlueBookEntryById(12, &o.blueBook); }},
        {"Extended", [](Library& l, Outputs& o) { return l.GetExtendedObsParms(12, &o.extended); }},
    };
    for (const auto& q : queries) {
        std::memcpy(&out, &pristine, sizeof out);
        EXPECT_EQ(q.call(lib_, out), QEL_FOUND) << q.query << " before qel_Free";
    }

    EXPECT_EQ(lib_.Free(), 0);
    EXPECT_EQ(lib_.Free(), 0);  // nothing left to release
    for (const auto& q : queries) {
        std::memcpy(&out, &pristine, sizeof out);
        EXPECT_EQ(q.call(lib_, out), QEL_NOT_FOUND) << q.query;
        EXPECT_EQ(std::memcmp(&out, &pristine, sizeof out), 0) << q.query << " wrote its output";
    }

    // The path stays in force: null reads the same file again.
    EXPECT_EQ(lib_.Initialize(nullptr), 0);
    for (const auto& q : queries) {
        std::memcpy(&out, &pristine, sizeof out);
        EXPECT_EQ(q.call(lib_, out), QEL_FOUND) << q.query << " after qel_Initialize";
    }
}

// ---- Loading the library ------------------------------------------------------

// A machine with the installation's configuration file gives it to every
// copy of the native library, so the fallback beside the library cannot be
// seen there.
bool InstalledConfigExists() {
    std::error_code ignored;
    return fs::exists(QEL_TEST_INSTALLED_CONFIG, ignored);
}
const char kInstalledConfigNote[] = QEL_TEST_INSTALLED_CONFIG
    " exists on this machine and is read in place of the file beside the library";

// Copies the built library into folder under the name a host loads it by.
std::string CopyLibraryTo(const fs::path& folder) {
    const fs::path file = folder / qeltest::LibraryFileName();
    fs::copy_file(qeltest::BuiltLibraryPath(), file);
    return Narrow(file);
}

TEST(AttachTest, ReadsTheFileBesideTheLibrary) {
    if (InstalledConfigExists()) GTEST_SKIP() << kInstalledConfigNote;
    const Library& built = qeltest::SharedLibrary();
    TempDir first, second;
    first.Write(kFileName, Catalogue("First"));
    second.Write(kFileName, Catalogue("Second"));
    const std::string firstCopy = CopyLibraryTo(first.path());
    const std::string secondCopy = CopyLibraryTo(second.path());

    Library lib;
    ASSERT_TRUE(lib.Open(firstCopy)) << firstCopy;
    // A load of its own, not the built library under another name.
    EXPECT_NE(lib.handle, built.handle);
    EXPECT_NE(reinterpret_cast<void*>(lib.Initialize), reinterpret_cast<void*>(built.Initialize));
    EXPECT_EQ(ReceiverNames(lib), Names{"First"});
    EXPECT_EQ(ManufacturerNames(lib), Names{"MakerA"});

    // qel_Initialize(null) reads the file that the attach found.
    Rewrite(first, kFileName, Catalogue("FirstEdited"));
    EXPECT_EQ(lib.Initialize(nullptr), 0);
    EXPECT_EQ(ReceiverNames(lib), Names{"FirstEdited"});

    // Unloaded and loaded again, the copy attaches afresh.
    lib.Close();
    Rewrite(first, kFileName, Catalogue("FirstAgain"));
    ASSERT_TRUE(lib.Open(firstCopy));
    EXPECT_EQ(ReceiverNames(lib), Names{"FirstAgain"});
    lib.Close();

    ASSERT_TRUE(lib.Open(secondCopy)) << secondCopy;
    EXPECT_EQ(ReceiverNames(lib), Names{"Second"});
    lib.Close();
}

// The limit is the configuration path's: the library's own path may be
// longer (natively its name is two characters longer than the file's).
TEST(AttachTest, ConfigPathOver127CharactersNamesNoFile) {
    if (InstalledConfigExists()) GTEST_SKIP() << kInstalledConfigNote;
    const struct {
        std::size_t configPath;
        Names receivers;
    } cases[] = {
        {127, {"Beside"}},
        {128, {}},
        {200, {}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const fs::path base = Resolved(dir);
        const fs::path folder = FolderOfLength(base, c.configPath - kFileName.size() - 1);
        WriteFile(folder / kFileName, Catalogue("Beside"));
        ASSERT_EQ(Narrow(folder / kFileName).size(), c.configPath);
        // Every folder above the copy holds a catalogue too: a path cut
        // short, then taken up to its last separator, would lead to one.
        for (fs::path up = folder.parent_path(); up != base; up = up.parent_path())
            WriteFile(up / kFileName, Catalogue("Above"));
        const std::string copy = CopyLibraryTo(folder);

        Library lib;
        ASSERT_TRUE(lib.Open(copy)) << copy;
        EXPECT_EQ(ReceiverNames(lib), c.receivers) << c.configPath;
        ReceiverEntry entry{};
        if (c.receivers.empty()) {
            EXPECT_EQ(lib.GetReceiverEntryById(12, &entry), QEL_NOT_FOUND) << c.configPath;
        }
        lib.Close();
    }
}

}  // namespace
