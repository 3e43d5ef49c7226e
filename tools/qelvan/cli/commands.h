// The commands that answer from the catalogue through the library's exports
// (list, show, find, aliases, bluebook, manufacturers, old-id, check), and
// the loading of the catalogue they share; the other commands are declared
// by their components (view/export.h, rinex/rinex.h, igs/igs_import.h).
#pragma once

#include "command.h"

#include <string>

namespace qelvan {

// Makes the catalogue ready: with a folder, qel_Initialize on it; without,
// the catalogue the library built when it was loaded. Says on err which
// list came out empty, and where the library read; returns kExitFound, or
// kExitError when there is no file to read.
int OpenCatalogue(const Context& ctx, const std::string& dir);

// The catalogue an edit command works on: receiver.ini in the --dir
// folder (or the file itself when dir names it), else the file the library
// read when it was loaded. False, with the reason said, when there is none.
bool EditedCatalogue(const Context& ctx, const std::string& dir, std::string* file);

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
// path: a file, or a folder holding receiver.ini; empty for the folder of
// --dir, or without it the file the library read when it was loaded.
int CheckCatalogue(const Context& ctx, const std::string& path, const std::string& dir);

}  // namespace qelvan
