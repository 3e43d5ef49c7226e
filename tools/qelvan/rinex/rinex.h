// "qelvan rinex": the receivers that RINEX observation files name, resolved
// as a host resolves them.
#pragma once

#include "command.h"

#include <string>
#include <vector>

namespace qelvan {

struct RinexOptions {
    std::string igsTable;   // empty, or the IGS table to tell standard names by
    std::string catalogue;  // the receiver.ini the library read
    std::string dir;        // the --dir given, for the command lines advised
    bool byType = false;    // one row per distinct receiver type
    // Before the report, one edit of the catalogue that adds every type
    // that is surely another spelling of a receiver as its alias; with
    // dryRun the edit is shown as a diff and nothing is written.
    bool addAliases = false;
    bool dryRun = false;
};

// Reports every file named, and every observation file under each folder
// named; a folder or entry of the walk that cannot be read is an error of
// its own. The first line names the catalogue; advice for the types not
// found comes once per type at the end. SIGINT or SIGTERM ends the report
// after the line being written, with the summary of the files read, and
// returns 128 plus the signal. An edit that is refused or fails is said,
// the files are reported as they resolve, and the status is 2.
int ReportRinex(const Context& ctx, const std::vector<std::string>& paths, const RinexOptions& options);

}  // namespace qelvan
