// POSIX: open with O_EXCL, fchown and fchmod, pread, syncfs or fsync,
// rename (renameat2 with RENAME_NOREPLACE, else link, where nothing is to be
// replaced), flock.
#include "files/checked_write_os.h"

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/utsname.h>
#endif

namespace qelvan::write_os {
namespace {

std::string Reason(int error) { return std::strerror(error); }

int Fd(const Temp& temp) { return static_cast<int>(temp.handle); }

}  // namespace

bool CreateNew(const std::string& path, Temp* temp, bool* taken, std::string* reason) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    *taken = fd < 0 && errno == EEXIST;
    if (fd < 0) {
        *reason = Reason(errno);
        return false;
    }
    // Held while open: a later run tells a temporary file of a write still
    // going on from one left by a run that was killed.
    ::flock(fd, LOCK_EX | LOCK_NB);
    temp->handle = fd;
    temp->path = path;
    return true;
}

bool CreateNameless(const std::string& folder, Temp* temp) {
#if defined(__linux__) && defined(O_TMPFILE)
    // Named later through /proc, which a system without it cannot do.
    static const bool named = ::access("/proc/self/fd", X_OK) == 0;
    if (!named) return false;
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    temp->handle = fd;
    temp->path.clear();
    return true;
#else
    (void)folder;
    (void)temp;
    return false;
#endif
}

bool Publish(Temp* temp, const std::string& to, bool* existed, std::string* reason) {
    *existed = false;
    const std::string self = "/proc/self/fd/" + std::to_string(Fd(*temp));
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        *existed = errno == EEXIST;
        *reason = Reason(errno);
        return false;
    }
    ::close(Fd(*temp));  // synced before it was named: nothing is left to report
    temp->handle = -1;
    return true;
}

bool KeepMetadata(const Temp& temp, const std::string& target, std::string* reason) {
    struct stat was;
    if (::stat(target.c_str(), &was) != 0) return true;  // a new file: the usual mode
    // The owner first (a change of owner may clear the set-id bits); where
    // the system refuses, the group alone, and else the writer's own.
    if (::fchown(Fd(temp), was.st_uid, was.st_gid) != 0 &&
        ::fchown(Fd(temp), static_cast<uid_t>(-1), was.st_gid) != 0) {
        // the writer's own owner and group, as for a new file
    }
    if (::fchmod(Fd(temp), was.st_mode & 07777) != 0) {
        *reason = Reason(errno);
        return false;
    }
    return true;
}

bool WriteAll(const Temp& temp, const char* data, std::size_t size, std::string* reason) {
    while (size > 0) {
        const ssize_t n = ::write(Fd(temp), data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *reason = Reason(n < 0 ? errno : EIO);
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadBack(const Temp& temp, std::size_t size, std::string* bytes, std::string* reason) {
    bytes->resize(size);
    std::size_t at = 0;
    while (at < size) {
        const ssize_t n = ::pread(Fd(temp), &(*bytes)[at], size - at, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *reason = n < 0 ? Reason(errno) : "the file is shorter than the bytes written";
            return false;
        }
        at += static_cast<std::size_t>(n);
    }
    return true;
}

void SyncFileSystems(const std::vector<const Temp*>& temps, const std::vector<std::string>& folders,
                     std::vector<bool>* synced) {
    synced->assign(temps.size(), false);
#ifdef __linux__
    // syncfs reports a failed write-back of any file only from Linux 5.8 on.
    static const bool reports = [] {
        struct utsname u;
        int major = 0, minor = 0;
        return ::uname(&u) == 0 && std::sscanf(u.release, "%d.%d", &major, &minor) == 2 &&
               (major > 5 || (major == 5 && minor >= 8));
    }();
    if (!reports) return;
    std::vector<dev_t> devices(temps.size());
    std::vector<bool> known(temps.size(), false);
    for (std::size_t i = 0; i < temps.size(); ++i) {
        if (i > 0 && known[i - 1] && folders[i] == folders[i - 1]) {
            devices[i] = devices[i - 1];
            known[i] = true;
            continue;
        }
        struct stat st;
        if (::fstat(Fd(*temps[i]), &st) == 0) {
            devices[i] = st.st_dev;
            known[i] = true;
        }
    }
    for (std::size_t i = 0; i < temps.size(); ++i) {
        if (!known[i] || (*synced)[i]) continue;
        const bool ok = ::syncfs(Fd(*temps[i])) == 0;
        for (std::size_t j = i; j < temps.size(); ++j)
            if (known[j] && devices[j] == devices[i]) (*synced)[j] = ok;
        known[i] = false;
        for (std::size_t j = i + 1; j < temps.size(); ++j)
            if (devices[j] == devices[i]) known[j] = false;
    }
#else
    (void)temps;
    (void)folders;
#endif
}

bool SyncAndClose(Temp* temp, bool alreadySynced, std::string* reason) {
    const bool synced = alreadySynced || ::fsync(Fd(*temp)) == 0;
    const int syncError = errno;
    if (temp->path.empty()) {
        if (!synced) *reason = Reason(syncError);
        return synced;
    }
    const bool closed = ::close(Fd(*temp)) == 0;
    const int closeError = errno;
    temp->handle = -1;
    if (!synced) *reason = Reason(syncError);
    else if (!closed) *reason = Reason(closeError);
    return synced && closed;
}

void CloseQuietly(Temp* temp) {
    if (temp->handle != -1) ::close(Fd(*temp));
    temp->handle = -1;
}

void RemoveQuietly(const std::string& path) {
    if (!path.empty()) ::unlink(path.c_str());
}

void RemoveNow(const char* path) noexcept { ::unlink(path); }

bool InUse(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool Protection(const std::string& path, bool* readOnly, unsigned long* links, std::string* reason) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        *reason = Reason(errno);
        return false;
    }
    *readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    *links = static_cast<unsigned long>(st.st_nlink);
    return true;
}

bool Replace(const std::string& from, const std::string& to, bool noReplace, bool* existed,
             std::string* reason) {
    *existed = false;
    if (noReplace) {
#ifdef RENAME_NOREPLACE
        // One atomic "move unless there", where the file system has it.
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
        if (errno == EEXIST) {
            *existed = true;
            return false;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
            *reason = Reason(errno);
            return false;
        }
#endif
        // A hard link is made only where no file is: the same for a file
        // system without it.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return true;
        }
        if (errno == EEXIST) {
            *existed = true;
            return false;
        }
        // A file system without hard links: the plain rename below.
        struct stat st;
        if (::lstat(to.c_str(), &st) == 0) {
            *existed = true;
            return false;
        }
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        *reason = Reason(errno);
        return false;
    }
    return true;
}

bool ReadWhole(const std::string& path, std::string* bytes, std::int64_t* modified, bool* missing) {
    *missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *missing = errno == ENOENT;
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    *modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // One byte more than its size, so that a file that grows is read to its end.
    bytes->resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == bytes->size()) bytes->resize(bytes->size() * 2);
        const ssize_t n = ::read(fd, &(*bytes)[have], bytes->size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    bytes->resize(have);
    ::close(fd);
    errno = 0;
    return true;
}

std::size_t HandleRoom() {
    static const std::size_t limit = [] {
        struct rlimit r;
        if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return std::size_t(1024);
        if (r.rlim_cur != RLIM_INFINITY && (r.rlim_max == RLIM_INFINITY || r.rlim_cur < r.rlim_max)) {
            struct rlimit raised = r;
            raised.rlim_cur = r.rlim_max == RLIM_INFINITY ? std::max<rlim_t>(r.rlim_cur, 65536) : r.rlim_max;
            if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) r = raised;
        }
        return r.rlim_cur == RLIM_INFINITY ? std::size_t(65536) : static_cast<std::size_t>(r.rlim_cur);
    }();
    return limit;
}

bool SyncFolder(const std::string& folder, std::string* reason) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *reason = Reason(errno);
        return false;
    }
    // A file system that cannot sync a folder says so with EINVAL: its
    // renames are as durable as it makes them.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    if (!synced) *reason = Reason(errno);
    ::close(fd);
    return synced;
}

bool Lock(const std::string& target, std::intptr_t* handle, std::string* lockFile, bool* busy, bool* stray,
          std::string* reason) {
    lockFile->clear();
    *busy = *stray = false;
    *handle = -1;
    // The file itself carries the lock; a file not there yet has none to
    // take, and the rename then refuses to replace one that appears.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) return true;
            *reason = Reason(errno);
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            *busy = error == EWOULDBLOCK;
            *reason = Reason(error);
            return false;
        }
        // Held, unless another edit replaced the file in the meantime: then
        // the lock is on a file no longer at the path, so take it again.
        struct stat held, now;
        if (::fstat(fd, &held) == 0 && ::stat(target.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
            held.st_ino == now.st_ino) {
            *handle = fd;
            return true;
        }
        ::close(fd);
    }
    *busy = true;
    return false;
}

void Unlock(std::intptr_t handle, const std::string&) {
    if (handle != -1) ::close(static_cast<int>(handle));
}

}  // namespace qelvan::write_os
