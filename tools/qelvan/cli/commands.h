// The qelvan commands. Each writes its answer to out (text, or one JSON
// document), errors and warnings to err, one line each, and returns the exit
// status.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace qelvan {

// Exit statuses: those of a receiver lookup mirror the library's answer.
constexpr int kExitFound = 0;     // found; check: no findings
constexpr int kExitNotFound = 1;  // not found, or nothing to show; check: findings
constexpr int kExitError = 2;     // usage or file error
constexpr int kExitDisabled = 3;  // found, but the receiver is not enabled

struct Context {
    std::ostream& out;
    std::ostream& err;
    bool json = false;
};

// Writes "qelvan: message" to err and returns kExitError.
int Fail(const Context& ctx, const std::string& message);

// Makes the catalogue ready: with a folder, qel_Initialize on it; without,
// the catalogue the library built when it was loaded. Says on err which
// list came out empty, and where the library read; returns kExitFound, or
// kExitError when there is no file to read. file: set to the receiver.ini
// read, when not null.
int OpenCatalogue(const Context& ctx, const std::string& dir, std::string* file = nullptr);

struct ListOptions {
    bool includeDisabled = false;
    bool homeOnly = false;
    bool aliases = false;  // add each receiver's aliases
    bool namesOnly = false;  // the names alone, one a line
};
int ListReceivers(const Context& ctx, const ListOptions& options);
int FindReceiver(const Context& ctx, const std::string& text, bool nameOnly);
// These take a receiver's id, or its name or alias.
int ShowReceiver(const Context& ctx, const std::string& idOrName);
int ListAliases(const Context& ctx, const std::string& idOrName);
int ShowBlueBook(const Context& ctx, const std::string& idOrName);
int ListManufacturers(const Context& ctx);
int FindByOldId(const Context& ctx, int oldId, bool l2);
// format: "json", "csv" or "ini"; dir: the --dir given, if any.
int ExportCatalogue(const Context& ctx, const std::string& format, const std::string& dir);
// path: a file, or a folder holding receiver.ini; empty for the folder of
// --dir, or without it the file the library read when it was loaded.
// ignore: the kinds of finding to leave out. Notes do not fail the check.
int CheckCatalogue(const Context& ctx, const std::string& path, const std::string& dir,
                   const std::vector<std::string>& ignore = {});

}  // namespace qelvan
