// "qelvan rinex": the receivers that RINEX observation files name, resolved
// as a host resolves them.
#pragma once

#include "command.h"

#include <string>
#include <vector>

namespace qelvan {

struct RinexOptions {
    std::string igsTable;  // empty, or the IGS table to tell standard names by
    int jobs = 1;          // files read at once; the report is the same for any number
};

// Reports every file named, and every observation file under each folder
// named; a folder or entry of the walk that cannot be read is an error of
// its own. SIGINT or SIGTERM ends the report after the line being written, with the
// summary of the files read, and returns 128 plus the signal.
int ReportRinex(const Context& ctx, const std::vector<std::string>& paths, const RinexOptions& options);

}  // namespace qelvan
