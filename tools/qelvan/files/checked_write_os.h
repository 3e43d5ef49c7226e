// The system calls under the checked write, one small function each, for
// POSIX and Windows. Each failure fills reason with the system's words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qelvan::write_os {

struct Temp {
    std::intptr_t handle = -1;
    std::string path;  // empty for a file of no name yet (CreateNameless)
};

// Creates the file at path for writing and reading back, unless something
// is there (then taken is set); while it is open, InUse says so to any
// process.
bool CreateNew(const std::string& path, Temp* temp, bool* taken, std::string* reason);
// Creates a file of no name in folder for writing and reading back, that
// goes with its handle unless Publish names it (Linux: O_TMPFILE). False,
// and nothing made, where the system or the file system has no such file.
bool CreateNameless(const std::string& folder, Temp* temp);
// Gives temp's file of no name the name to, unless something is there
// (then existed is set); the handle is closed once it is named.
bool Publish(Temp* temp, const std::string& to, bool* existed, std::string* reason);
// Gives temp the mode and owner of target when target exists (POSIX; the
// owner where the system allows). Nothing on Windows.
bool KeepMetadata(const Temp& temp, const std::string& target, std::string* reason);
bool WriteAll(const Temp& temp, const char* data, std::size_t size, std::string* reason);
// The first size bytes of temp as the system now holds them, read through its handle.
bool ReadBack(const Temp& temp, std::size_t size, std::string* bytes, std::string* reason);
// Flushes each file system the temps are on to the disk at once, where the
// system does so and reports a failure to write back any of its files;
// synced[i] says whether temps[i]'s was, else it is to be synced on its own.
// folders[i] is temps[i]'s folder: a temp in the folder of the one before
// it is on the same file system.
void SyncFileSystems(const std::vector<const Temp*>& temps, const std::vector<std::string>& folders,
                     std::vector<bool>* synced);
// Flushes to the disk (unless synced) and closes; the handle is closed
// whatever happens, but for a file of no name, which it would remove: that
// one stays open for Publish.
bool SyncAndClose(Temp* temp, bool synced, std::string* reason);
void CloseQuietly(Temp* temp);
void RemoveQuietly(const std::string& path);
// The same from a signal handler: no allocation, nothing but the system call.
void RemoveNow(const char* path) noexcept;
// True when the file at path is open as a temporary file by a write.
bool InUse(const std::string& path);
// Whether the file at path is marked read-only (its mode gives no one
// write permission; Windows: its attribute), and how many names it has.
bool Protection(const std::string& path, bool* readOnly, unsigned long* links, std::string* reason);
// Moves from over to; with noReplace it fails instead, with existed set,
// when to exists.
bool Replace(const std::string& from, const std::string& to, bool noReplace, bool* existed,
             std::string* reason);
// The whole file at path and its modification time in the system's units;
// missing when there is none. errno tells why it failed.
bool ReadWhole(const std::string& path, std::string* bytes, std::int64_t* modified, bool* missing);
// How many handles the process may hold open, its limit raised to the
// system's the first time where it can be.
std::size_t HandleRoom();
// Makes the renames in folder durable, where the system asks for it.
bool SyncFolder(const std::string& folder, std::string* reason);

// The edit lock for target; busy when another holder has it, stray (with
// lockFile named) when a file that no edit holds has the lock file's name,
// which is never removed. lockFile is what Unlock removes (empty when
// nothing beside target was made).
bool Lock(const std::string& target, std::intptr_t* handle, std::string* lockFile, bool* busy, bool* stray,
          std::string* reason);
void Unlock(std::intptr_t handle, const std::string& lockFile);

}  // namespace qelvan::write_os
