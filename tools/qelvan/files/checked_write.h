// The one way the tool replaces a file: beside it, checked, locked, and never half done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qelvan {

// What a read saw of a file, so that a write can tell whether the file
// changed since.
struct FileStamp {
    bool exists = false;         // false: there was no file at the path
    std::uintmax_t size = 0;
    std::int64_t modified = 0;   // the modification time in the system's units
    std::uint64_t digest = 0;    // of the whole content
};

// Reads the whole file and stamps what it read (stamp may be null). False, with "cannot read
// 'path': reason" in error, when there is no file or it cannot be read.
bool ReadStamped(const std::string& path, std::string* bytes, FileStamp* stamp, std::string* error);

// The stamp of the file at path now; a missing file is a stamp with
// exists false. False with error when the file is there but unreadable.
bool TakeStamp(const std::string& path, FileStamp* stamp, std::string* error);

// An advisory lock that keeps two edits of one file from interleaving: on
// POSIX a lock on the file itself (none while there is no file yet), on
// Windows a "name.qelvan-lock" file made beside it that goes when the lock
// is released. A file of that name that no edit holds is never removed: the
// lock is refused, naming it.
class EditLock {
public:
    EditLock() = default;
    ~EditLock() { Release(); }
    EditLock(const EditLock&) = delete;
    EditLock& operator=(const EditLock&) = delete;

    // False with error when another edit holds the lock or it cannot be taken.
    bool Take(const std::string& path, std::string* error);
    void Release();

private:
    std::intptr_t handle_ = -1;
    std::string lockFile_;
};

struct WriteOptions {
    // When given, nothing is replaced unless the file still matches it.
    const FileStamp* unchangedSince = nullptr;
    // When given, called with the bytes as written to disk before they
    // replace the file; false (with why, which becomes the error) leaves the
    // file as it was.
    std::function<bool(const std::string& bytes, std::string* why)> verify;
    // The lock the caller took before reading; without one the write takes
    // its own.
    const EditLock* lock = nullptr;
    // Gets each warning of the write as one line: the tool's own temporary
    // files left in the target's folder by a run that was killed (each
    // folder is looked at once a run), a folder that could not be synced
    // after the rename. Without one they go to standard error.
    std::function<void(const std::string& line)> warn;
};

enum class WriteStatus { kWritten, kFailed, kInterrupted };

// Replaces the file at path (through a symlink: its target) with bytes:
// written to a temporary beside it (of a short name; for a file read as
// absent, of no name until it is named, where the system has such files),
// flushed, synced and closed with checks, given the old file's mode and
// owner (POSIX, the owner where allowed), then renamed over it. Installs the interrupt handlers and
// returns kInterrupted on SIGINT or SIGTERM. On anything but kWritten the
// file is as it was, no temporary file is left, and error names path with
// the system's reason.
WriteStatus CheckedWrite(const std::string& path, const std::string& bytes, const WriteOptions& options,
                         std::string* error);

// The steps of a write where the system can fail it.
// kSyncFileSystem is the one sync of a batch's file system, which failing
// leaves each file to be synced on its own.
enum class WriteStep { kCreate, kMetadata, kWrite, kReadBack, kSync, kStamp, kReplace, kSyncFolder, kSyncFileSystem };

// Many files written as CheckedWrite writes one, their syncs shared. Stage
// writes each file's temporary beside its target, reads it back and checks
// it; Commit makes every staged temporary durable at once (one sync of the
// file system where it reports failures, else each file's), then replaces
// each target that is still as it was read, in the order staged, then syncs
// each folder once (a folder that cannot be synced is warned of: its files
// are written). No target is replaced before its new bytes are durable
// and checked; whatever fails, each target not replaced is as it was and no
// temporary file is left, also when the batch is dropped uncommitted.
class WriteBatch {
public:
    WriteBatch();
    ~WriteBatch();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // kWritten: staged, with the files staged before it. Else as
    // CheckedWrite, and nothing is staged. The stamp is copied; the lock
    // must stay held until Commit.
    WriteStatus Stage(const std::string& path, const std::string& bytes, const WriteOptions& options,
                      std::string* error);
    std::size_t Size() const;
    // How many files a batch may hold staged at once when each holds
    // handlesEach handles open besides its temporary (the caller's lock):
    // as many as the process may keep open, the limit raised to the
    // system's the first time, and at most a few thousand.
    static std::size_t Room(std::size_t handlesEach);

    struct Outcome {
        WriteStatus status = WriteStatus::kWritten;
        std::string error;  // as CheckedWrite gives it
    };
    // One outcome per file staged since the last Commit, in their order.
    std::vector<Outcome> Commit();

    // For tests: a reason makes that step fail for that path as the system would.
    std::function<std::string(WriteStep step, const std::string& path)> fault;

private:
    struct Item;
    std::vector<std::unique_ptr<Item>> items_;
};

// True for a name the checked write gives its temporary files.
bool IsTemporaryName(const std::string& name);

// True when path is such a temporary file that no write has open: left by
// a run that was killed or lost its power.
bool IsStaleTemporary(const std::string& path);

// The warning line naming those files and how to remove them.
std::string StaleTemporariesWarning(const std::vector<std::string>& paths);

// The folder was looked at for stale temporary files by the caller (a walk
// that lists it anyway): a write into it does not look again.
void MarkFolderLookedAt(const std::string& folder);

// True when the file at path (through a symlink: its target) is marked
// read-only: no write permission for anyone, whoever runs the tool (Windows:
// its attribute). False too when it cannot be looked at: the write says why.
bool MarkedReadOnly(const std::string& path);

// Why the file at path is not to be replaced where it is, or "": it is
// marked read-only (no write permission for anyone, whoever runs the tool;
// Windows: its attribute), or it has more than one name (hard links), which
// a new file under one name would split.
std::string InPlaceProblem(const std::string& path);

}  // namespace qelvan
