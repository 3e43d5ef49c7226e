#include "files/checked_write.h"

#include "files/checked_write_os.h"
#include "files/interrupt.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <random>
#include <set>
#include <system_error>

namespace qelvan {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunk = 1 << 20;  // bytes written between two looks at the interrupt flag

// A digest of the bytes, eight at a time, for telling whether a file
// changed while this process held it; never stored.
std::uint64_t Digest(const std::string& bytes) {
    // Seeding with the length keeps apart contents that differ only in trailing zero bytes, which
    // the zero-filled tail below would make alike.
    std::uint64_t h = 14695981039346656037ull ^ bytes.size();
    // Both steps are reversible for a given word, so two contents of equal length that differ in
    // just one word never share a digest.
    const auto mix = [&h](std::uint64_t word) {
        h = (h ^ word) * 1099511628211ull;
        h ^= h >> 31;
    };
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, 8);
        mix(word);
    }
    // The last 0 to 7 bytes, padded with zeros: 20 bytes give two words in the loop and a tail of
    // 4.
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
    mix(tail);
    return h;
}

// The file a write through path replaces: a symlink's target, followed
// link by link (relative links from their own folder), so that the link stays.
std::string Resolve(const std::string& path) {
    fs::path p(path);
    std::error_code ec;
    // The hop limit ends a cycle of links. As an example, /a/cur pointing to v1/r.ini resolves to
    // /a/v1/r.ini.
    for (int hop = 0; hop < 40 && fs::is_symlink(p, ec); ++hop) {
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p.string();
}

// An absent file returns false with *missing set and *error untouched, leaving the caller to
// decide whether that is a failure: ReadStamped says yes, TakeStamp no.
bool Stamp(const std::string& path, std::string* bytes, FileStamp* stamp, bool* missing, std::string* error) {
    *stamp = FileStamp{};
    if (!write_os::ReadWhole(path, bytes, &stamp->modified, missing)) {
        if (!*missing) *error = "cannot read '" + path + "': " + std::generic_category().message(errno);
        return false;
    }
    stamp->exists = true;
    stamp->size = bytes->size();
    stamp->digest = Digest(*bytes);
    return true;
}

// A file rewritten with identical bytes but a new modification time counts as changed.
bool Same(const FileStamp& a, const FileStamp& b) {
    return a.exists == b.exists && a.size == b.size && a.modified == b.modified && a.digest == b.digest;
}

std::string CannotWrite(const std::string& path, const std::string& reason) {
    return "cannot write '" + path + "': " + reason;
}

// The temporary files' names: the prefix and that many of the digits.
constexpr char kTempPrefix[] = ".qelvan-";
constexpr std::size_t kTempLetters = 8;
constexpr char kTempDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// A new file of a short unused name in folder (empty: the current one), so
// that the longest name the folder takes still has room for its temporary.
bool CreateTemp(const std::string& folder, write_os::Temp* temp, std::string* reason) {
    static thread_local std::mt19937 pick(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = kTempPrefix;
        for (std::size_t i = 0; i < kTempLetters; ++i) name += kTempDigits[pick() % (sizeof kTempDigits - 1)];
        bool taken = false;
        if (write_os::CreateNew((fs::path(folder) / name).string(), temp, &taken, reason)) return true;
        if (!taken) return false;
    }
    return false;
}

void Warn(const std::function<void(const std::string&)>& warn, const std::string& line) {
    if (warn) warn(line);
    else std::cerr << line << "\n";
}

std::string FolderKey(const std::string& folder) {
    const std::string key = fs::path(folder.empty() ? "." : folder).lexically_normal().string();
    return key.size() > 1 && (key.back() == '/' || key.back() == '\\') ? key.substr(0, key.size() - 1) : key;
}

// The folders looked at for stale temporary files in this run.
std::mutex lookedAtLock;
std::set<std::string>& LookedAt() {
    static std::set<std::string> folders;
    return folders;
}

// The first write into a folder in a run names the stale temporary files there.
void LookAtFolder(const std::string& folder, const std::function<void(const std::string&)>& warn) {
    {
        std::lock_guard<std::mutex> hold(lookedAtLock);
        if (!LookedAt().insert(FolderKey(folder)).second) return;
    }
    std::vector<std::string> stale;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end; !ec && it != end;
         it.increment(ec))
        if (IsTemporaryName(it->path().filename().string()) && IsStaleTemporary(it->path().string()))
            stale.push_back(it->path().string());
    std::sort(stale.begin(), stale.end());
    if (!stale.empty()) Warn(warn, StaleTemporariesWarning(stale));
}

WriteStatus Interrupted(const std::string& path, std::string* error) {
    *error = "interrupted; '" + path + "' was not written";
    return WriteStatus::kInterrupted;
}

}  // namespace

bool ReadStamped(const std::string& path, std::string* bytes, FileStamp* stamp, std::string* error) {
    bool missing = false;
    FileStamp unused;
    if (Stamp(path, bytes, stamp != nullptr ? stamp : &unused, &missing, error)) return true;
    if (missing) *error = "cannot read '" + path + "': " + std::generic_category().message(ENOENT);
    return false;
}

// Absence is a valid state here: the call succeeds with stamp->exists false, which Commit can
// compare like any other stamp.
bool TakeStamp(const std::string& path, FileStamp* stamp, std::string* error) {
    std::string bytes;
    bool missing = false;
    return Stamp(path, &bytes, stamp, &missing, error) || missing;
}

bool EditLock::Take(const std::string& path, std::string* error) {
    Release();
    bool busy = false, stray = false;
    std::string reason;
    if (write_os::Lock(Resolve(path), &handle_, &lockFile_, &busy, &stray, &reason)) return true;
    if (stray) {
        *error = "cannot lock '" + path + "': '" + lockFile_ + "' is there and no edit holds it; it is left as it is: "
                 "move it away if it is not another program's, then try again";
        lockFile_.clear();
        return false;
    }
    *error = busy ? "'" + path + "' is being written by another edit; try again when it is done"
                  : CannotWrite(path, reason);
    return false;
}

void EditLock::Release() {
    // A handle of -1 means no lock is held, which makes a repeated Release harmless.
    if (handle_ != -1) write_os::Unlock(handle_, lockFile_);
    handle_ = -1;
    lockFile_.clear();
}

// One file of a batch: its temporary until Commit renames or removes it.
struct WriteBatch::Item {
    std::string path, target, folder;
    write_os::Temp temp;
    bool checkStamp = false;
    FileStamp stamp;
    std::unique_ptr<EditLock> ownLock;
    std::function<void(const std::string&)> warn;
    std::size_t slot = kNoSlot;  // of the temporary file, for a signal that ends the run
    bool renamed = false;

    void Renamed() {
        renamed = true;
        ForgetTemporary(slot);
        slot = kNoSlot;
    }
    ~Item() {
        if (renamed) return;
        write_os::CloseQuietly(&temp);
        write_os::RemoveQuietly(temp.path);
        ForgetTemporary(slot);
    }
};

// Defined here, where Item is complete, because destroying items_ deletes Items.
WriteBatch::WriteBatch() = default;
WriteBatch::~WriteBatch() = default;

std::size_t WriteBatch::Size() const { return items_.size(); }

std::size_t WriteBatch::Room(std::size_t handlesEach) {
    // Each sync of a file system costs tens of milliseconds whatever it
    // writes; past this many files a batch saves little more.
    constexpr std::size_t kMostFiles = 8192;
    constexpr std::size_t kSpare = 256;  // for the files read meanwhile and the libraries
    const std::size_t room = write_os::HandleRoom();
    const std::size_t files = room > kSpare ? (room - kSpare) / (handlesEach + 1) : 1;
    return std::max<std::size_t>(1, std::min(files, kMostFiles));
}

WriteStatus WriteBatch::Stage(const std::string& path, const std::string& bytes, const WriteOptions& options,
                              std::string* error) {
    if (items_.empty()) InstallInterruptHandlers();  // once a batch
    if (InterruptSignal() != 0) return Interrupted(path, error);
    auto item = std::make_unique<Item>();
    item->path = path;
    item->target = Resolve(path);
    if (options.lock == nullptr) {
        item->ownLock = std::make_unique<EditLock>();
        if (!item->ownLock->Take(path, error)) return WriteStatus::kFailed;
    }
    if (options.unchangedSince != nullptr) {
        item->checkStamp = true;
        item->stamp = *options.unchangedSince;
    }
    item->folder = fs::path(item->target).parent_path().string();
    item->warn = options.warn;
    LookAtFolder(item->folder, options.warn);
    // The reason the system gives, or the one a test injects at step
    // (then the step is not taken).
    std::string reason;
    const auto failed = [&](WriteStep step, const std::function<bool()>& call) {
        if (fault && !(reason = fault(step, path)).empty()) return true;
        return !call();
    };
    // A new file is written to one of no name where the system has it,
    // named only once durable and checked: nothing to clean up if the run
    // ends, one change of the folder instead of two.
    const bool fresh = item->checkStamp && !item->stamp.exists;
    if (failed(WriteStep::kCreate, [&] {
            return (fresh && write_os::CreateNameless(item->folder, &item->temp)) ||
                   CreateTemp(item->folder, &item->temp, &reason);
        }) ||
        failed(WriteStep::kMetadata, [&] {
            // A target that was not there when read has no mode to keep: one
            // that appears since is not replaced.
            return fresh || write_os::KeepMetadata(item->temp, item->target, &reason);
        })) {
        *error = CannotWrite(path, reason);
        return WriteStatus::kFailed;
    }
    if (!item->temp.path.empty()) item->slot = RegisterTemporary(item->temp.path.c_str());
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
        if (InterruptSignal() != 0) return Interrupted(path, error);
        if (failed(WriteStep::kWrite, [&] {
                return write_os::WriteAll(item->temp, bytes.data() + at, std::min(kChunk, bytes.size() - at),
                                          &reason);
            })) {
            *error = CannotWrite(path, reason);
            return WriteStatus::kFailed;
        }
    }
    // What the system holds is what is checked and what replaces the file.
    std::string written;
    if (failed(WriteStep::kReadBack, [&] { return write_os::ReadBack(item->temp, bytes.size(), &written, &reason); })) {
        *error = CannotWrite(path, reason);
        return WriteStatus::kFailed;
    }
    if (written != bytes) {
        *error = CannotWrite(path, "the bytes read back differ from the bytes written");
        return WriteStatus::kFailed;
    }
    if (options.verify) {
        std::string why;
        if (!options.verify(written, &why)) {
            *error = why.empty() ? "'" + path + "' was not written: its new text failed the check" : why;
            return WriteStatus::kFailed;
        }
    }
    items_.push_back(std::move(item));
    return WriteStatus::kWritten;
}

std::vector<WriteBatch::Outcome> WriteBatch::Commit() {
    std::vector<Outcome> out(items_.size());
    const auto fail = [&](std::size_t i, const std::string& error) {
        out[i] = {WriteStatus::kFailed, error};
    };
    std::string reason;
    const auto failed = [&](std::size_t i, WriteStep step, const std::function<bool()>& call) {
        if (fault && !(reason = fault(step, items_[i]->path)).empty()) return true;
        return !call();
    };
    // Durable first: nothing is renamed until every file's bytes are on the disk.
    std::vector<const write_os::Temp*> temps;
    std::vector<std::string> tempFolders;
    for (const auto& item : items_) {
        temps.push_back(&item->temp);
        tempFolders.push_back(item->folder);
    }
    std::vector<bool> synced;
    write_os::SyncFileSystems(temps, tempFolders, &synced);
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (fault && !fault(WriteStep::kSyncFileSystem, items_[i]->path).empty()) synced[i] = false;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (failed(i, WriteStep::kSync, [&] { return write_os::SyncAndClose(&items_[i]->temp, synced[i], &reason); }))
            fail(i, CannotWrite(items_[i]->path, reason));

    std::vector<std::size_t> folders;  // the first item renamed into each
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Item& item = *items_[i];
        if (out[i].status != WriteStatus::kWritten) continue;
        if (InterruptSignal() != 0) {
            out[i].status = Interrupted(item.path, &out[i].error);
            continue;
        }
        // A target read as absent is not looked at again: the move below
        // refuses one that appeared, at once.
        if (item.checkStamp && item.stamp.exists) {
            FileStamp now;
            std::string error;
            if (failed(i, WriteStep::kStamp, [&] { return TakeStamp(item.target, &now, &error); })) {
                fail(i, error.empty() ? CannotWrite(item.path, reason) : error);
                continue;
            }
            if (!Same(now, item.stamp)) {
                fail(i, "'" + item.path + "' changed since it was read; nothing was written");
                continue;
            }
        }
        const bool noReplace = item.checkStamp && !item.stamp.exists;
        bool existed = false;
        if (failed(i, WriteStep::kReplace,
                   [&] {
                       return item.temp.path.empty()
                                  ? write_os::Publish(&item.temp, item.target, &existed, &reason)
                                  : write_os::Replace(item.temp.path, item.target, noReplace, &existed, &reason);
                   })) {
            fail(i, existed ? "'" + item.path + "' changed since it was read; nothing was written"
                            : CannotWrite(item.path, reason));
            continue;
        }
        item.Renamed();
        if (std::none_of(folders.begin(), folders.end(), [&](std::size_t f) { return items_[f]->folder == item.folder; }))
            folders.push_back(i);
    }
    for (std::size_t i : folders) {
        const Item& item = *items_[i];
        if (failed(i, WriteStep::kSyncFolder, [&] { return write_os::SyncFolder(item.folder, &reason); }))
            Warn(item.warn, "qelvan: warning: '" + item.path + "' was written, but its folder '" +
                                (item.folder.empty() ? std::string(".") : item.folder) + "' could not be synced (" +
                                reason + "): the new name may not survive a power loss");
    }
    items_.clear();  // the temporaries not renamed go
    return out;
}

WriteStatus CheckedWrite(const std::string& path, const std::string& bytes, const WriteOptions& options,
                         std::string* error) {
    WriteBatch one;
    const WriteStatus staged = one.Stage(path, bytes, options, error);
    if (staged != WriteStatus::kWritten) return staged;
    // Stage succeeded, so the batch holds exactly one item and front() exists.
    const WriteBatch::Outcome outcome = one.Commit().front();
    *error = outcome.error;
    return outcome.status;
}

bool IsTemporaryName(const std::string& name) {
    const std::size_t prefix = sizeof kTempPrefix - 1;
    if (name.size() != prefix + kTempLetters || name.compare(0, prefix, kTempPrefix) != 0) return false;
    return name.find_first_not_of(kTempDigits, prefix) == std::string::npos;
}

bool IsStaleTemporary(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec)) && !write_os::InUse(path);
}

std::string StaleTemporariesWarning(const std::vector<std::string>& paths) {
    std::string line = "qelvan: warning: " + std::to_string(paths.size()) +
                       (paths.size() == 1 ? " temporary file" : " temporary files") +
                       " of qelvan left by a run that was killed or lost its power (no file needs " +
                       (paths.size() == 1 ? "it" : "them") + "); remove " + (paths.size() == 1 ? "it" : "them") +
                       " with rm, or del on Windows:";
    for (std::size_t i = 0; i < paths.size(); ++i) line += (i ? ", '" : " '") + paths[i] + "'";
    return line;
}

void MarkFolderLookedAt(const std::string& folder) {
    std::lock_guard<std::mutex> hold(lookedAtLock);
    LookedAt().insert(FolderKey(folder));
}

bool MarkedReadOnly(const std::string& path) {
    bool readOnly = false;
    unsigned long links = 1;
    std::string reason;
    return write_os::Protection(Resolve(path), &readOnly, &links, &reason) && readOnly;
}

std::string InPlaceProblem(const std::string& path) {
    bool readOnly = false;
    unsigned long links = 1;
    std::string reason;
    if (!write_os::Protection(Resolve(path), &readOnly, &links, &reason)) return "";  // the write says why
    if (readOnly) return "it is marked read-only";
    if (links > 1)
        return "it has " + std::to_string(links) +
               " names (hard links), and a new file under one name would leave the others with the old bytes";
    return "";
}

}  // namespace qelvan
