// The checked write: what it keeps of the file it replaces, what it refuses,
// what its errors say, and that nothing but the target is ever left beside
// it. The interrupt cases run in a process of their own (the flag stays set).
#include "files/checked_write.h"
#include "files/interrupt.h"
#include "runner.h"
#include "support/library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using qelvan::CheckedWrite;
using qelvan::FileStamp;
using qelvan::WriteOptions;
using qelvan::WriteStatus;

std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> out;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

using List = std::vector<std::string>;

class CheckedWriteTest : public ::testing::Test {
protected:
    WriteStatus Write(const fs::path& p, const std::string& bytes, const WriteOptions& options = {}) {
        error_.clear();
        return CheckedWrite(qeltest::Narrow(p), bytes, options, &error_);
    }
    qeltest::TempDir dir_;
    std::string error_;
};

TEST_F(CheckedWriteTest, WritesNewAndExistingFilesLeavingNothingBeside) {
    const fs::path fresh = dir_.path() / "new.ini";
    const std::string binary("one\r\ntwo\0three\r", 15);
    ASSERT_EQ(Write(fresh, binary), WriteStatus::kWritten) << error_;
    EXPECT_EQ(Bytes(fresh), binary);
    const fs::path old = dir_.Write("old.ini", std::string(3 << 20, 'x'));
    const std::string big = std::string(3 << 20, 'y') + "tail";  // more than one chunk
    ASSERT_EQ(Write(old, big), WriteStatus::kWritten) << error_;
    EXPECT_EQ(Bytes(old), big);
    ASSERT_EQ(Write(old, ""), WriteStatus::kWritten) << error_;
    EXPECT_EQ(Bytes(old), "");
    EXPECT_EQ(Names(dir_.path()), (List{"new.ini", "old.ini"}));
}

TEST_F(CheckedWriteTest, ReadStampedSaysWhyItCannotRead) {
    std::string bytes, error;
    FileStamp stamp;
    const fs::path missing = dir_.path() / "missing.ini";
    EXPECT_FALSE(qelvan::ReadStamped(qeltest::Narrow(missing), &bytes, &stamp, &error));
    EXPECT_EQ(error.rfind("cannot read '" + qeltest::Narrow(missing) + "': ", 0), 0u) << error;
    EXPECT_GT(error.size(), ("cannot read '" + qeltest::Narrow(missing) + "': ").size());
    EXPECT_TRUE(qelvan::TakeStamp(qeltest::Narrow(missing), &stamp, &error)) << error;
    EXPECT_FALSE(stamp.exists);
    ASSERT_TRUE(qelvan::ReadStamped(qeltest::Narrow(dir_.Write("a.ini", "abc")), &bytes, &stamp, &error));
    EXPECT_EQ(bytes, "abc");
    EXPECT_TRUE(stamp.exists);
    EXPECT_EQ(stamp.size, 3u);
}

// A folder that is not there: the user's path and the system's reason, and
// no temporary name.
TEST_F(CheckedWriteTest, MissingFolderNamesThePathGivenAndTheReason) {
    const fs::path out = dir_.path() / "out" / "receiver.ini";
    ASSERT_EQ(Write(out, "x"), WriteStatus::kFailed);
    const std::string prefix = "cannot write '" + qeltest::Narrow(out) + "': ";
    EXPECT_EQ(error_.rfind(prefix, 0), 0u) << error_;
    EXPECT_GT(error_.size(), prefix.size()) << "a reason follows";
    EXPECT_EQ(error_.find(".qelvan-"), std::string::npos) << error_;
#ifndef _WIN32
    EXPECT_EQ(error_, prefix + "No such file or directory");
#endif
    EXPECT_TRUE(Names(dir_.path()).empty());
}

// A check on the new bytes that fails replaces nothing: the target keeps
// every byte and no temporary file is left.
TEST_F(CheckedWriteTest, FailedVerificationReplacesNothing) {
    const std::string before = "[Receivers]\r\n0=Model12A\r\n";
    const fs::path target = dir_.Write("receiver.ini", before);
    std::string seen;
    WriteOptions options;
    options.verify = [&](const std::string& bytes, std::string* why) {
        seen = bytes;
        *why = "the new text loses Model12A";
        return false;
    };
    ASSERT_EQ(Write(target, "[Receivers]\n", options), WriteStatus::kFailed);
    EXPECT_EQ(error_, "the new text loses Model12A");
    EXPECT_EQ(seen, "[Receivers]\n") << "the check sees the bytes as written";
    EXPECT_EQ(Bytes(target), before);
    EXPECT_EQ(Names(dir_.path()), List{"receiver.ini"});

    options.verify = [](const std::string&, std::string*) { return true; };
    ASSERT_EQ(Write(target, "[Receivers]\n0=Model12B\n", options), WriteStatus::kWritten) << error_;
    EXPECT_EQ(Bytes(target), "[Receivers]\n0=Model12B\n");
}

// A file that changed after it was read is not replaced, whatever changed:
// the content alone (same size and time), the file gone, a file that
// appeared where there was none.
TEST_F(CheckedWriteTest, RefusesAFileChangedSinceItWasRead) {
    const std::string path = qeltest::Narrow(dir_.path() / "receiver.ini");
    struct Case {
        const char* what;
        bool existsAtRead;
        std::function<void()> change;
        const char* left;  // what the other writer left, which stays; null: no file
    };
    const auto sameSizeAndTime = [&] {
        const auto when = fs::last_write_time(path);
        std::ofstream(path, std::ios::binary) << "0=Model12B\n";
        fs::last_write_time(path, when);
    };
    for (const Case& c : std::vector<Case>{
             {"content", true, sameSizeAndTime, "0=Model12B\n"},
             {"appended", true, [&] { std::ofstream(path, std::ios::app | std::ios::binary) << "1=MakerA\n"; }, "0=Model12A\n1=MakerA\n"},
             {"removed", true, [&] { fs::remove(path); }, nullptr},
             {"appeared", false, [&] { std::ofstream(path, std::ios::binary) << "mine"; }, "mine"}}) {
        SCOPED_TRACE(c.what);
        fs::remove(path);
        if (c.existsAtRead) std::ofstream(path, std::ios::binary) << "0=Model12A\n";
        FileStamp stamp;
        std::string error;
        ASSERT_TRUE(qelvan::TakeStamp(path, &stamp, &error)) << error;
        c.change();
        WriteOptions options;
        options.unchangedSince = &stamp;
        EXPECT_EQ(Write(path, "0=Model12C\n", options), WriteStatus::kFailed);
        EXPECT_NE(error_.find("'" + path + "'"), std::string::npos) << error_;
        EXPECT_NE(error_.find(" since it was read; nothing was written"), std::string::npos) << error_;
        if (c.left == nullptr) {
            EXPECT_TRUE(Names(dir_.path()).empty());
        } else {
            EXPECT_EQ(Bytes(path), c.left);
            EXPECT_EQ(Names(dir_.path()), List{"receiver.ini"}) << "no temporary file";
        }
    }
    // Unchanged, it is replaced.
    FileStamp stamp;
    std::string bytes, error;
    ASSERT_TRUE(qelvan::ReadStamped(path, &bytes, &stamp, &error)) << error;
    WriteOptions options;
    options.unchangedSince = &stamp;
    EXPECT_EQ(Write(path, "0=Model12C\n", options), WriteStatus::kWritten) << error_;
    EXPECT_EQ(Bytes(path), "0=Model12C\n");
}

// While one edit holds the lock another cannot write; the holder can, and
// once it lets go nothing of the lock is left beside the file.
TEST_F(CheckedWriteTest, LockKeepsTwoEditsApart) {
    const fs::path target = dir_.Write("receiver.ini", "0=Model12A\n");
    {
        qelvan::EditLock held;
        std::string error;
        ASSERT_TRUE(held.Take(qeltest::Narrow(target), &error)) << error;
        qelvan::EditLock second;
        EXPECT_FALSE(second.Take(qeltest::Narrow(target), &error));
        EXPECT_NE(error.find("is being written by another edit"), std::string::npos) << error;
        EXPECT_EQ(Write(target, "0=Model12B\n"), WriteStatus::kFailed);
        EXPECT_EQ(error_, "'" + qeltest::Narrow(target) + "' is being written by another edit; try again when it is done");
        EXPECT_EQ(Bytes(target), "0=Model12A\n");

        WriteOptions options;
        options.lock = &held;
        EXPECT_EQ(Write(target, "0=Model12C\n", options), WriteStatus::kWritten) << error_;
        EXPECT_EQ(Bytes(target), "0=Model12C\n");
    }
    EXPECT_EQ(Names(dir_.path()), List{"receiver.ini"});
    EXPECT_EQ(Write(target, "0=Model12D\n"), WriteStatus::kWritten) << error_;
}

// Files beside the target that have the names a lock could take are the
// user's: a lock never removes them, and where one is in the lock's own way
// the lock is refused, naming it.
TEST_F(CheckedWriteTest, ALockNeverRemovesAFileItDidNotMake) {
    const fs::path target = dir_.Write("receiver.ini", "0=Model12A\n");
    const fs::path mine = dir_.Write("receiver.ini.lock", "the user's notes\n");
    {
        qelvan::EditLock lock;
        std::string error;
        ASSERT_TRUE(lock.Take(qeltest::Narrow(target), &error)) << error;
        WriteOptions options;
        options.lock = &lock;
        EXPECT_EQ(Write(target, "0=Model12B\n", options), WriteStatus::kWritten) << error_;
    }
    EXPECT_EQ(Bytes(mine), "the user's notes\n");
    EXPECT_EQ(Names(dir_.path()), (List{"receiver.ini", "receiver.ini.lock"}));
#ifdef _WIN32
    const fs::path inTheWay = dir_.Write("receiver.ini.qelvan-lock", "kept\n");
    qelvan::EditLock lock;
    std::string error;
    EXPECT_FALSE(lock.Take(qeltest::Narrow(target), &error));
    EXPECT_NE(error.find("'" + qeltest::Narrow(inTheWay) + "' is there and no edit holds it"), std::string::npos) << error;
    EXPECT_EQ(Write(target, "0=Model12C\n"), WriteStatus::kFailed);
    EXPECT_EQ(Bytes(inTheWay), "kept\n");
    EXPECT_EQ(Bytes(target), "0=Model12B\n");
#endif
}

// What a write in place must not replace: a file marked read-only, and one
// of several names of a file.
TEST_F(CheckedWriteTest, InPlaceProblemsAreReadOnlyAndSharedFiles) {
    const fs::path plain = dir_.Write("a.24o", "x"), locked = dir_.Write("b.24o", "x"), linked = dir_.Write("c.24o", "x");
    fs::permissions(locked, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::create_hard_link(linked, dir_.path() / "d.24o");
    EXPECT_EQ(qelvan::InPlaceProblem(qeltest::Narrow(plain)), "");
    EXPECT_EQ(qelvan::InPlaceProblem(qeltest::Narrow(locked)), "it is marked read-only");
    EXPECT_EQ(qelvan::InPlaceProblem(qeltest::Narrow(linked)).rfind("it has 2 names (hard links)", 0), 0u)
        << qelvan::InPlaceProblem(qeltest::Narrow(linked));
    EXPECT_EQ(qelvan::InPlaceProblem(qeltest::Narrow(dir_.path() / "missing.24o")), "") << "the write says why";
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
}

// The tool's own temporary files that no write has open are named once a
// run, by the first write into their folder, with how to remove them; a
// write's own temporary file while it is open is not one of them.
TEST_F(CheckedWriteTest, StaleTemporaryFilesAreNamedByTheFirstWriteThere) {
    const fs::path stale = dir_.Write(".qelvan-0abc12yz", "left by a killed run");
    dir_.Write(".qelvan-short", "not the tool's name");
    std::vector<std::string> warnings;
    WriteOptions options;
    options.warn = [&](const std::string& line) { warnings.push_back(line); };
    qelvan::WriteBatch batch;
    std::string error;
    ASSERT_EQ(batch.Stage(qeltest::Narrow(dir_.path() / "a.24o"), "new", options, &error), WriteStatus::kWritten) << error;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "qelvan: warning: 1 temporary file of qelvan left by a run that was killed or lost its power "
                           "(no file needs it); remove it with rm, or del on Windows: '" +
                               qeltest::Narrow(stale) + "'");
    std::string live;
    for (const std::string& name : Names(dir_.path()))
        if (qelvan::IsTemporaryName(name) && name != stale.filename().string()) live = name;
    ASSERT_FALSE(live.empty());
    EXPECT_FALSE(qelvan::IsStaleTemporary(qeltest::Narrow(dir_.path() / live))) << "it is open";
    EXPECT_TRUE(qelvan::IsStaleTemporary(qeltest::Narrow(stale)));
    EXPECT_EQ(batch.Stage(qeltest::Narrow(dir_.path() / "b.24o"), "new", options, &error), WriteStatus::kWritten) << error;
    EXPECT_EQ(warnings.size(), 1u) << "a folder is looked at once";
    batch.Commit();
    EXPECT_EQ(Bytes(stale), "left by a killed run") << "named, never removed";
}

// A folder that cannot be synced after its files were renamed is warned of;
// the files are written.
TEST_F(CheckedWriteTest, AFolderThatCannotBeSyncedIsWarnedOf) {
    const std::string a = qeltest::Narrow(dir_.Write("a.rnx", "old a")), b = qeltest::Narrow(dir_.Write("b.rnx", "old b"));
    std::vector<std::string> warnings;
    WriteOptions options;
    options.warn = [&](const std::string& line) { warnings.push_back(line); };
    qelvan::WriteBatch batch;
    std::string error;
    ASSERT_EQ(batch.Stage(a, "new a", options, &error), WriteStatus::kWritten) << error;
    ASSERT_EQ(batch.Stage(b, "new b", options, &error), WriteStatus::kWritten) << error;
    batch.fault = [](qelvan::WriteStep step, const std::string&) {
        return step == qelvan::WriteStep::kSyncFolder ? std::string("Input/output error") : std::string();
    };
    for (const auto& outcome : batch.Commit()) EXPECT_EQ(outcome.status, WriteStatus::kWritten) << outcome.error;
    EXPECT_EQ(Bytes(a), "new a");
    EXPECT_EQ(Bytes(b), "new b");
    ASSERT_EQ(warnings.size(), 1u) << "one sync a folder";
    EXPECT_EQ(warnings[0], "qelvan: warning: '" + a + "' was written, but its folder '" + qeltest::Narrow(dir_.path()) +
                               "' could not be synced (Input/output error): the new name may not survive a power loss");
}

// The one sync of the file system failing: each file is synced on its own
// instead, and one whose own sync fails too keeps its old bytes.
TEST_F(CheckedWriteTest, BatchWhoseFileSystemSyncFailsSyncsEachFile) {
    using qelvan::WriteStep;
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) paths.push_back(qeltest::Narrow(dir_.Write("f" + std::to_string(i) + ".rnx", "old")));
    qelvan::WriteBatch batch;
    batch.fault = [&](WriteStep step, const std::string& path) {
        if (step == WriteStep::kSyncFileSystem) return std::string("Input/output error");
        return step == WriteStep::kSync && path == paths[1] ? std::string("No space left on device") : std::string();
    };
    for (const std::string& path : paths) ASSERT_EQ(batch.Stage(path, "new", {}, &error_), WriteStatus::kWritten) << error_;
    const std::vector<qelvan::WriteBatch::Outcome> outcomes = batch.Commit();
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].status, WriteStatus::kWritten) << outcomes[0].error;
    EXPECT_EQ(outcomes[1].error, "cannot write '" + paths[1] + "': No space left on device");
    EXPECT_EQ(outcomes[2].status, WriteStatus::kWritten) << outcomes[2].error;
    EXPECT_EQ(Bytes(paths[0]), "new");
    EXPECT_EQ(Bytes(paths[1]), "old");
    EXPECT_EQ(Bytes(paths[2]), "new");
    EXPECT_EQ(Names(dir_.path()), (List{"f0.rnx", "f1.rnx", "f2.rnx"}));
}

// New files, written where the system has files of no name until they are
// named: the middle one failing at each step is not made, the others are,
// and no file but theirs is left in the folder.
TEST_F(CheckedWriteTest, BatchOfNewFilesFailingAtEachStepMakesOnlyTheOthers) {
    using qelvan::WriteStep;
    for (WriteStep step : {WriteStep::kCreate, WriteStep::kWrite, WriteStep::kReadBack, WriteStep::kSync,
                           WriteStep::kReplace}) {
        SCOPED_TRACE(static_cast<int>(step));
        for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
        std::vector<std::string> paths;
        for (int i = 0; i < 3; ++i) paths.push_back(qeltest::Narrow(dir_.path() / ("n" + std::to_string(i) + ".rnx")));
        const FileStamp none;
        qelvan::WriteBatch batch;
        batch.fault = [&](WriteStep at, const std::string& path) {
            return at == step && path == paths[1] ? std::string("No space left on device") : std::string();
        };
        std::vector<std::string> staged;
        for (const std::string& path : paths) {
            WriteOptions options;
            options.unchangedSince = &none;
            if (batch.Stage(path, "new", options, &error_) == WriteStatus::kWritten) staged.push_back(path);
            else EXPECT_EQ(error_, "cannot write '" + path + "': No space left on device");
        }
        std::size_t failed = 3 - staged.size();
        for (const auto& outcome : batch.Commit()) {
            if (outcome.status == WriteStatus::kWritten) continue;
            EXPECT_EQ(outcome.error, "cannot write '" + paths[1] + "': No space left on device");
            ++failed;
        }
        EXPECT_EQ(failed, 1u);
        EXPECT_EQ(Bytes(paths[0]), "new");
        EXPECT_EQ(Bytes(paths[2]), "new");
        EXPECT_EQ(Names(dir_.path()), (List{"n0.rnx", "n2.rnx"}));
    }
}

// A batch whose middle file fails at each step the system can fail in
// turn: that file keeps every byte and names its path and the reason, the
// others are written, and no temporary file is left.
TEST_F(CheckedWriteTest, BatchFailureAtEachStepLosesOnlyThatFile) {
    using qelvan::WriteStep;
    struct Case {
        WriteStep step;
        const char* what;
    };
    for (const Case& c : {Case{WriteStep::kCreate, "create"}, Case{WriteStep::kMetadata, "metadata"},
                          Case{WriteStep::kWrite, "write"}, Case{WriteStep::kReadBack, "read back"},
                          Case{WriteStep::kSync, "sync"}, Case{WriteStep::kStamp, "stamp"},
                          Case{WriteStep::kReplace, "replace"}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> paths;
        std::vector<FileStamp> stamps(3);
        for (int i = 0; i < 3; ++i) {
            paths.push_back(qeltest::Narrow(dir_.Write("f" + std::to_string(i) + ".rnx", "old " + std::to_string(i))));
            std::string bytes, error;
            ASSERT_TRUE(qelvan::ReadStamped(paths[i], &bytes, &stamps[i], &error)) << error;
        }
        qelvan::WriteBatch batch;
        batch.fault = [&](WriteStep step, const std::string& path) {
            return step == c.step && path == paths[1] ? std::string("Input/output error") : std::string();
        };
        const bool atStage = c.step < WriteStep::kSync;
        for (int i = 0; i < 3; ++i) {
            WriteOptions options;
            options.unchangedSince = &stamps[i];
            const WriteStatus status = batch.Stage(paths[i], "new " + std::to_string(i), options, &error_);
            EXPECT_EQ(status, i == 1 && atStage ? WriteStatus::kFailed : WriteStatus::kWritten) << error_;
            if (i == 1 && atStage) {
                EXPECT_EQ(error_, "cannot write '" + paths[1] + "': Input/output error");
            }
        }
        EXPECT_EQ(batch.Size(), atStage ? 2u : 3u);
        const std::vector<qelvan::WriteBatch::Outcome> outcomes = batch.Commit();
        ASSERT_EQ(outcomes.size(), atStage ? 2u : 3u);
        if (!atStage) {
            EXPECT_EQ(outcomes[1].status, WriteStatus::kFailed);
            EXPECT_EQ(outcomes[1].error, "cannot write '" + paths[1] + "': Input/output error");
        }
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            if (i != 1 || atStage) {
                EXPECT_EQ(outcomes[i].status, WriteStatus::kWritten) << outcomes[i].error;
            }
        }
        EXPECT_EQ(Bytes(paths[0]), "new 0");
        EXPECT_EQ(Bytes(paths[1]), "old 1");
        EXPECT_EQ(Bytes(paths[2]), "new 2");
        EXPECT_EQ(Names(dir_.path()), (List{"f0.rnx", "f1.rnx", "f2.rnx"}));
    }
}

// Between staging and the batch's write a file changes, another appears
// where none was: those two are refused and keep what the other writer
// left; a batch dropped unwritten leaves every file and no temporary.
TEST_F(CheckedWriteTest, BatchRefusesFilesChangedBeforeItIsWritten) {
    const std::string kept = qeltest::Narrow(dir_.Write("kept.rnx", "old")), changed = qeltest::Narrow(dir_.Write("changed.rnx", "old"));
    const std::string appeared = qeltest::Narrow(dir_.path() / "appeared.rnx"), fresh = qeltest::Narrow(dir_.path() / "fresh.rnx");
    std::vector<std::string> paths = {kept, changed, appeared, fresh};
    std::vector<FileStamp> stamps(paths.size());
    std::string error;
    for (std::size_t i = 0; i < paths.size(); ++i) ASSERT_TRUE(qelvan::TakeStamp(paths[i], &stamps[i], &error)) << error;
    {
        qelvan::WriteBatch dropped;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            WriteOptions options;
            options.unchangedSince = &stamps[i];
            ASSERT_EQ(dropped.Stage(paths[i], "new", options, &error_), WriteStatus::kWritten) << error_;
        }
        // The files there have named temporaries; a new file's has no name
        // where the system has such files.
        std::size_t temporaries = 0;
        for (const std::string& name : Names(dir_.path())) temporaries += name.rfind(".qelvan-", 0) == 0;
        EXPECT_GE(temporaries, 2u);
        EXPECT_LE(temporaries, 4u);
    }
    EXPECT_EQ(Names(dir_.path()), (List{"changed.rnx", "kept.rnx"}));

    qelvan::WriteBatch batch;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        WriteOptions options;
        options.unchangedSince = &stamps[i];
        ASSERT_EQ(batch.Stage(paths[i], "new", options, &error_), WriteStatus::kWritten) << error_;
    }
    std::ofstream(changed, std::ios::app | std::ios::binary) << " and more";
    std::ofstream(appeared, std::ios::binary) << "theirs";
    const std::vector<qelvan::WriteBatch::Outcome> outcomes = batch.Commit();
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_EQ(outcomes[0].status, WriteStatus::kWritten) << outcomes[0].error;
    EXPECT_EQ(outcomes[1].error, "'" + changed + "' changed since it was read; nothing was written");
    EXPECT_EQ(outcomes[2].error, "'" + appeared + "' changed since it was read; nothing was written");
    EXPECT_EQ(outcomes[3].status, WriteStatus::kWritten) << outcomes[3].error;
    EXPECT_EQ(Bytes(kept), "new");
    EXPECT_EQ(Bytes(changed), "old and more");
    EXPECT_EQ(Bytes(appeared), "theirs");
    EXPECT_EQ(Bytes(fresh), "new");
    EXPECT_EQ(Names(dir_.path()), (List{"appeared.rnx", "changed.rnx", "fresh.rnx", "kept.rnx"}));
}

#ifndef _WIN32

mode_t Mode(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

TEST_F(CheckedWriteTest, KeepsTheModeOfTheFileItReplaces) {
    const fs::path target = dir_.Write("receiver.ini", "old");
    for (mode_t mode : {0600, 0640, 0444}) {
        ASSERT_EQ(chmod(target.c_str(), mode), 0);
        ASSERT_EQ(Write(target, "new"), WriteStatus::kWritten) << error_;
        EXPECT_EQ(Mode(target), mode);
    }
    // The owner too, where the system allows it (root may give a file away).
    if (geteuid() == 0) {
        ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
        ASSERT_EQ(Write(target, "newer"), WriteStatus::kWritten) << error_;
        struct stat st {};
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    const mode_t mask = umask(022);
    const fs::path fresh = dir_.path() / "fresh.ini";
    ASSERT_EQ(Write(fresh, "new"), WriteStatus::kWritten) << error_;
    umask(mask);
    EXPECT_EQ(Mode(fresh), 0644u) << "a new file gets the usual mode, not the temporary's";
}

TEST_F(CheckedWriteTest, WritesThroughASymlinkWhichStays) {
    fs::create_directory(dir_.path() / "real");
    const fs::path target = dir_.Write("real/receiver.ini", "old");
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    const fs::path link = dir_.path() / "receiver.ini", chain = dir_.path() / "chain.ini";
    fs::create_symlink("real/receiver.ini", link);  // relative, from the link's folder
    fs::create_symlink(link, chain);                // a link to a link
    ASSERT_EQ(Write(chain, "new"), WriteStatus::kWritten) << error_;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_symlink(chain));
    EXPECT_EQ(fs::read_symlink(link), "real/receiver.ini");
    EXPECT_EQ(Bytes(target), "new");
    EXPECT_EQ(Mode(target), 0600u);
    // A link whose target is not there yet: the target is made.
    const fs::path dangling = dir_.path() / "dangling.ini";
    fs::create_symlink("real/later.ini", dangling);
    ASSERT_EQ(Write(dangling, "later"), WriteStatus::kWritten) << error_;
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(Bytes(dir_.path() / "real" / "later.ini"), "later");
    EXPECT_EQ(Names(dir_.path()), (List{"chain.ini", "dangling.ini", "real", "receiver.ini"}));
    EXPECT_EQ(Names(dir_.path() / "real"), (List{"later.ini", "receiver.ini"}));
}

TEST_F(CheckedWriteTest, LongestNamesWork) {
    for (std::size_t length : {250u, 255u}) {
        const fs::path target = dir_.Write(std::string(length - 4, 'r') + ".ini", "old");
        ASSERT_EQ(Write(target, "new"), WriteStatus::kWritten) << length << ": " << error_;
        EXPECT_EQ(Bytes(target), "new");
    }
    EXPECT_EQ(Names(dir_.path()).size(), 2u);
}

// The error a write into a folder it may not write gives. As root, where
// folder permissions do not bite, the write runs in a child that has given
// up root.
std::string ErrorWritingInto(const fs::path& folder, const std::string& name) {
    const std::string path = (folder / name).string();
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        std::string error;
        const WriteStatus status = CheckedWrite(path, "new", {}, &error);
        if (status == WriteStatus::kWritten) error = "written";
        (void)!write(pipeEnds[1], error.data(), error.size());
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string out;
    char buffer[512];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "the child failed";
}

TEST_F(CheckedWriteTest, ReadOnlyFolderNamesThePathGivenAndTheReason) {
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    const fs::path out = dir_.path() / "out";
    fs::create_directory(out);
    const fs::path existing = dir_.Write("out/old.ini", "old");
    ASSERT_EQ(chmod(existing.c_str(), 0666), 0);  // the file may be written, its folder not
    ASSERT_EQ(chmod(out.c_str(), 0555), 0);
    for (const std::string name : {"receiver.ini", "old.ini"})
        EXPECT_EQ(ErrorWritingInto(out, name), "cannot write '" + (out / name).string() + "': Permission denied");
    EXPECT_EQ(Bytes(existing), "old");
    EXPECT_EQ(Names(out), List{"old.ini"});
    chmod(out.c_str(), 0755);
}

// A signal while a batch is written, once the first file's bytes are
// durable: no file of the batch is replaced and every temporary goes. In a
// child: the flag it raises stays.
TEST_F(CheckedWriteTest, ASignalDuringABatchReplacesNothing) {
    const std::string a = qeltest::Narrow(dir_.Write("a.rnx", "old a")), b = qeltest::Narrow(dir_.Write("b.rnx", "old b"));
    const pid_t child = fork();
    if (child == 0) {
        qelvan::InstallInterruptHandlers();
        bool ok = false;
        {
            qelvan::WriteBatch batch;
            std::string error;
            ok = batch.Stage(a, "new a", {}, &error) == WriteStatus::kWritten &&
                 batch.Stage(b, "new b", {}, &error) == WriteStatus::kWritten;
            batch.fault = [&](qelvan::WriteStep step, const std::string& path) {
                if (step == qelvan::WriteStep::kSync && path == a) std::raise(SIGTERM);  // a second would end it
                return std::string();
            };
            const std::vector<qelvan::WriteBatch::Outcome> outcomes = batch.Commit();
            ok = ok && outcomes.size() == 2 && outcomes[0].status == WriteStatus::kInterrupted &&
                 outcomes[1].error == "interrupted; '" + b + "' was not written";
        }
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the outcomes are not two interruptions";
    EXPECT_EQ(Bytes(a), "old a");
    EXPECT_EQ(Bytes(b), "old b");
    EXPECT_EQ(Names(dir_.path()), (List{"a.rnx", "b.rnx"}));
}

// Every signal that ends the tool, SIGPIPE (a closed output pipe) too,
// only sets the flag the first time: a write then stops and leaves nothing.
// A second one of those the user sends ends the process at once, after
// removing the temporary files of the writes under way. Each in a child.
TEST_F(CheckedWriteTest, EverySignalStopsAWriteAndASecondRemovesItsTemporaries) {
    const std::string target = qeltest::Narrow(dir_.Write("a.rnx", "old"));
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        SCOPED_TRACE(signal);
        const pid_t child = fork();
        if (child == 0) {
            qelvan::InstallInterruptHandlers();
            std::raise(signal);
            std::string error;
            const bool stopped = CheckedWrite(target, "new", {}, &error) == WriteStatus::kInterrupted &&
                                 qelvan::InterruptSignal() == signal && qelvan::InterruptExitStatus() == 128 + signal;
            _exit(stopped ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ended by the signal or not interrupted";
    }
    for (int second : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(second);
        const pid_t child = fork();
        if (child == 0) {
            qelvan::InstallInterruptHandlers();
            qelvan::WriteBatch batch;
            std::string error;
            const std::string b = qeltest::Narrow(dir_.path() / "b.rnx");
            if (batch.Stage(target, "new", {}, &error) != WriteStatus::kWritten ||
                batch.Stage(b, "new", {}, &error) != WriteStatus::kWritten)
                _exit(1);
            std::raise(SIGPIPE);  // never the second one
            std::raise(SIGINT);
            std::raise(second);
            _exit(2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == second) << status;
        EXPECT_EQ(Names(dir_.path()), List{"a.rnx"}) << "a temporary file stayed";
        EXPECT_EQ(Bytes(target), "old");
    }
}

#else  // _WIN32

// In a child process of the case below: two writes under way when a second
// Ctrl-C ends the process.
TEST(CheckedWriteSecondSignal, Child) {
    const char* dir = std::getenv("QELVAN_TEST_SECOND_SIGNAL_DIR");
    if (dir == nullptr) GTEST_SKIP() << "run as a child by ASecondCtrlCRemovesTheTemporariesUnderWay";
    qelvan::InstallInterruptHandlers();
    qelvan::WriteBatch batch;
    std::string error;
    if (batch.Stage(std::string(dir) + "\\a.rnx", "new a", {}, &error) != WriteStatus::kWritten ||
        batch.Stage(std::string(dir) + "\\b.rnx", "new b", {}, &error) != WriteStatus::kWritten)
        _exit(1);
    std::raise(SIGINT);
    std::raise(SIGINT);
    _exit(2);
}

// The second Ctrl-C ends the process with the C library's status, after
// removing the temporary files of the writes under way, which are open.
TEST_F(CheckedWriteTest, ASecondCtrlCRemovesTheTemporariesUnderWay) {
    const fs::path target = dir_.Write("a.rnx", "old a");
    char self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
    std::string line = std::string("\"") + self + "\" --gtest_filter=CheckedWriteSecondSignal.Child";
    ASSERT_TRUE(SetEnvironmentVariableA("QELVAN_TEST_SECOND_SIGNAL_DIR", qeltest::Narrow(dir_.path()).c_str()));
    STARTUPINFOA start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION child{};
    const BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &child);
    SetEnvironmentVariableA("QELVAN_TEST_SECOND_SIGNAL_DIR", nullptr);
    ASSERT_TRUE(started);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    EXPECT_EQ(code, 3u) << "1: not staged, 2: not ended";
    EXPECT_EQ(Names(dir_.path()), List{"a.rnx"}) << "a temporary file stayed";
    EXPECT_EQ(Bytes(target), "old a");
}

#endif  // !_WIN32

// A signal before the write, and one between writing and renaming (raised
// from the check, when the temporary file is there): nothing is replaced
// and the temporary file goes. Run on its own: the flag is not cleared.
TEST(CheckedWriteInterrupt, LeavesTheTargetAndNoTemporaryFile) {
    qeltest::TempDir dir;
    const fs::path target = dir.Write("receiver.ini", "0=Model12A\n");
    qelvan::InstallInterruptHandlers();
    std::string error;
    std::size_t temporaries = 0;
    WriteOptions options;
    options.verify = [&](const std::string&, std::string*) {
        for (const std::string& name : Names(dir.path())) temporaries += name.rfind(".qelvan-", 0) == 0;
        std::raise(SIGINT);
        return true;
    };
    EXPECT_EQ(CheckedWrite(qeltest::Narrow(target), "0=Model12B\n", options, &error), WriteStatus::kInterrupted);
    EXPECT_EQ(temporaries, 1u) << "the temporary file was there";
    EXPECT_EQ(error, "interrupted; '" + qeltest::Narrow(target) + "' was not written");
    EXPECT_EQ(qelvan::InterruptExitStatus(), 130);
    EXPECT_EQ(Bytes(target), "0=Model12A\n");
    EXPECT_EQ(Names(dir.path()), List{"receiver.ini"});

    const fs::path fresh = dir.path() / "fresh.ini";
    EXPECT_EQ(CheckedWrite(qeltest::Narrow(fresh), "x", {}, &error), WriteStatus::kInterrupted);
    EXPECT_EQ(Names(dir.path()), List{"receiver.ini"});
}

// import-igs over an existing output of mode 600: the mode stays, and a
// folder that is not there is named with its reason.
TEST(CheckedWriteImport, OutputKeepsItsModeAndErrorsTheirReason) {
    qeltest::TempDir dir;
    const std::string table = qeltest::Narrow(qeltool::ProgramFolder() / "tool-data" / "igs" / "rcvr_ant.tab");
    const fs::path out = dir.Write("receiver.ini", "mine\n");
#ifndef _WIN32
    ASSERT_EQ(chmod(out.c_str(), 0600), 0);
#endif
    qeltool::RunResult r = qeltool::RunTool({"import-igs", table, "--output", qeltest::Narrow(out), "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Bytes(out).rfind("; receiver.ini: the IGS standard receiver names", 0), 0u);
#ifndef _WIN32
    EXPECT_EQ(Mode(out), 0600u);
#endif
    EXPECT_EQ(Names(dir.path()), List{"receiver.ini"});

    const std::string missing = qeltest::Narrow(dir.path() / "out" / "receiver.ini");
    r = qeltool::RunTool({"import-igs", table, "--output", missing});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("qelvan: cannot write '" + missing + "': ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find(".qelvan-"), std::string::npos) << r.err;
#ifndef _WIN32
    EXPECT_EQ(r.err, "qelvan: cannot write '" + missing + "': No such file or directory\n");
#endif
}

}  // namespace
