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
    std::string path;
};

// Creates the file at path for writing and reading back, unless something
// is there (then taken is set).
bool CreateNew(const std::string& path, Temp* temp, bool* taken, std::string* reason);
// Gives temp the mode and owner of target when target exists (POSIX; the
// owner where the system allows). Nothing on Windows.
bool KeepMetadata(const Temp& temp, const std::string& target, std::string* reason);
bool WriteAll(const Temp& temp, const char* data, std::size_t size, std::string* reason);
// The first size bytes of temp as the system now holds them, read through its handle.
bool ReadBack(const Temp& temp, std::size_t size, std::string* bytes, std::string* reason);
// Flushes each file system the temps are on to the disk at once, where the
// system does so and reports a failure to write back any of its files;
// synced[i] says whether temps[i]'s was, else it is to be synced on its own.
void SyncFileSystems(const std::vector<const Temp*>& temps, std::vector<bool>* synced);
// Flushes to the disk (unless synced) and closes; the handle is closed whatever happens.
bool SyncAndClose(Temp* temp, bool synced, std::string* reason);
void CloseQuietly(Temp* temp);
void RemoveQuietly(const std::string& path);
// Moves from over to; with noReplace it fails instead, with existed set,
// when to exists.
bool Replace(const std::string& from, const std::string& to, bool noReplace, bool* existed,
             std::string* reason);
// The whole file at path and its modification time in the system's units;
// missing when there is none. errno tells why it failed.
bool ReadWhole(const std::string& path, std::string* bytes, std::int64_t* modified, bool* missing);
// Makes the rename in folder durable, where the system asks for it.
void SyncFolder(const std::string& folder);

// The edit lock for target; busy when another holder has it. lockFile is
// what Unlock removes (empty when nothing beside target was made).
bool Lock(const std::string& target, std::intptr_t* handle, std::string* lockFile, bool* busy,
          std::string* reason);
void Unlock(std::intptr_t handle, const std::string& lockFile);

}  // namespace qelvan::write_os
