#include "files/checked_write.h"

#include "files/checked_write_os.h"
#include "files/interrupt.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace qelvan {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunk = 1 << 20;  // bytes written between two looks at the interrupt flag

std::uint64_t Digest(const std::string& bytes) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The file a write through path replaces: a symlink's target, followed
// link by link (relative links from their own folder), so that the link stays.
std::string Resolve(const std::string& path) {
    fs::path p(path);
    std::error_code ec;
    for (int hop = 0; hop < 40 && fs::is_symlink(p, ec); ++hop) {
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p.string();
}

// Reads the file into bytes; errno tells why when it fails.
bool ReadAll(const std::string& path, std::string* bytes, bool* missing) {
    *missing = false;
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *missing = errno == ENOENT;
        return false;
    }
    bytes->clear();
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->append(buffer, n);
    const bool ok = std::ferror(f) == 0;
    const int saved = errno;
    std::fclose(f);
    errno = ok ? 0 : (saved != 0 ? saved : EIO);
    return ok;
}

bool Stamp(const std::string& path, std::string* bytes, FileStamp* stamp, bool* missing, std::string* error) {
    *stamp = FileStamp{};
    if (!ReadAll(path, bytes, missing)) {
        if (!*missing) *error = "cannot read '" + path + "': " + std::generic_category().message(errno);
        return false;
    }
    std::error_code ec;
    const auto when = fs::last_write_time(path, ec);
    stamp->exists = true;
    stamp->size = bytes->size();
    stamp->modified = ec ? 0 : static_cast<std::int64_t>(when.time_since_epoch().count());
    stamp->digest = Digest(*bytes);
    return true;
}

bool Same(const FileStamp& a, const FileStamp& b) {
    return a.exists == b.exists && a.size == b.size && a.modified == b.modified && a.digest == b.digest;
}

std::string CannotWrite(const std::string& path, const std::string& reason) {
    return "cannot write '" + path + "': " + reason;
}

// The temporary file of one write, removed unless it was renamed.
class TempGuard {
public:
    explicit TempGuard(write_os::Temp* temp) : temp_(temp) {}
    ~TempGuard() {
        if (!done_) {
            write_os::CloseQuietly(temp_);
            write_os::RemoveQuietly(temp_->path);
        }
    }
    TempGuard(const TempGuard&) = delete;
    TempGuard& operator=(const TempGuard&) = delete;
    void Done() { done_ = true; }

private:
    write_os::Temp* temp_;
    bool done_ = false;
};

// A new file of a short unused name in folder (empty: the current one), so
// that the longest name the folder takes still has room for its temporary.
bool CreateTemp(const std::string& folder, write_os::Temp* temp, std::string* reason) {
    std::random_device seed;
    std::mt19937 pick(seed());
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".qelvan-";
        for (int i = 0; i < 8; ++i) name += kDigits[pick() % 36];
        bool taken = false;
        if (write_os::CreateNew((fs::path(folder) / name).string(), temp, &taken, reason)) return true;
        if (!taken) return false;
    }
    return false;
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

bool TakeStamp(const std::string& path, FileStamp* stamp, std::string* error) {
    std::string bytes;
    bool missing = false;
    return Stamp(path, &bytes, stamp, &missing, error) || missing;
}

bool EditLock::Take(const std::string& path, std::string* error) {
    Release();
    bool busy = false;
    std::string reason;
    if (write_os::Lock(Resolve(path), &handle_, &lockFile_, &busy, &reason)) return true;
    *error = busy ? "'" + path + "' is being written by another edit; try again when it is done"
                  : CannotWrite(path, reason);
    return false;
}

void EditLock::Release() {
    if (handle_ != -1) write_os::Unlock(handle_, lockFile_);
    handle_ = -1;
    lockFile_.clear();
}

WriteStatus CheckedWrite(const std::string& path, const std::string& bytes, const WriteOptions& options,
                         std::string* error) {
    InstallInterruptHandlers();
    if (InterruptSignal() != 0) return Interrupted(path, error);
    const std::string target = Resolve(path);
    EditLock ownLock;
    if (options.lock == nullptr && !ownLock.Take(path, error)) return WriteStatus::kFailed;

    if (options.unchangedSince != nullptr) {
        FileStamp now;
        if (!TakeStamp(target, &now, error)) return WriteStatus::kFailed;
        if (!Same(now, *options.unchangedSince)) {
            *error = "'" + path + "' changed since it was read; nothing was written";
            return WriteStatus::kFailed;
        }
    }

    const std::string folder = fs::path(target).parent_path().string();
    std::string reason;
    write_os::Temp temp;
    if (!CreateTemp(folder, &temp, &reason)) {
        *error = CannotWrite(path, reason);
        return WriteStatus::kFailed;
    }
    TempGuard guard(&temp);
    if (!write_os::KeepMetadata(temp, target, &reason)) {
        *error = CannotWrite(path, reason);
        return WriteStatus::kFailed;
    }
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
        if (InterruptSignal() != 0) return Interrupted(path, error);
        if (!write_os::WriteAll(temp, bytes.data() + at, std::min(kChunk, bytes.size() - at), &reason)) {
            *error = CannotWrite(path, reason);
            return WriteStatus::kFailed;
        }
    }
    if (!write_os::SyncAndClose(&temp, &reason)) {
        *error = CannotWrite(path, reason);
        return WriteStatus::kFailed;
    }

    // What the disk holds is what is checked and what replaces the file.
    std::string written;
    bool missing = false;
    if (!ReadAll(temp.path, &written, &missing)) {
        *error = CannotWrite(path, std::generic_category().message(errno));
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
    if (InterruptSignal() != 0) return Interrupted(path, error);

    const bool noReplace = options.unchangedSince != nullptr && !options.unchangedSince->exists;
    bool existed = false;
    if (!write_os::Replace(temp.path, target, noReplace, &existed, &reason)) {
        *error = existed ? "'" + path + "' appeared since it was read; nothing was written"
                         : CannotWrite(path, reason);
        return WriteStatus::kFailed;
    }
    guard.Done();
    write_os::SyncFolder(folder);
    return WriteStatus::kWritten;
}

}  // namespace qelvan
