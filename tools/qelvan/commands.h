// The qelvan commands. Each writes its answer to out (text, or one JSON
// document), a one-line error to err, and returns the exit status.
#pragma once

#include <iosfwd>
#include <string>

namespace qelvan {

// Exit statuses.
constexpr int kExitFound = 0;     // found; check: no findings
constexpr int kExitNotFound = 1;  // not found; check: findings
constexpr int kExitError = 2;     // usage or file error

struct Context {
    std::ostream& out;
    std::ostream& err;
    bool json = false;
};

// Writes "qelvan: message" to err and returns kExitError.
int Fail(const Context& ctx, const std::string& message);

// Makes the catalogue ready: with a folder, qel_Initialize on it; without,
// the catalogue the library built when it was loaded, which must not be
// empty. Returns kExitFound, or kExitError after saying what to do.
int OpenCatalogue(const Context& ctx, const std::string& dir);

int ListReceivers(const Context& ctx, bool includeDisabled, bool homeOnly);
int FindReceiver(const Context& ctx, const std::string& text, bool nameOnly);
int ShowReceiver(const Context& ctx, const std::string& idOrName);
int ListAliases(const Context& ctx, int id);
int ListManufacturers(const Context& ctx);
int ShowBlueBook(const Context& ctx, int id);
int FindByOldId(const Context& ctx, int oldId, bool l2);
// path: a file, or a folder holding receiver.ini; empty for the folder of
// --dir, or without it the file the library read when it was loaded.
int CheckCatalogue(const Context& ctx, const std::string& path, const std::string& dir);

}  // namespace qelvan
