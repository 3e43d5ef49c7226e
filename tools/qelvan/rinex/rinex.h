// "qelvan rinex": the receivers that RINEX observation files name, resolved
// as a host resolves them.
#pragma once

#include "command.h"

#include <string>
#include <vector>

namespace qelvan {

// Reports every file named, and every observation file under each folder
// named; a folder or entry of the walk that cannot be read is an error of
// its own. igsTable: empty, or the IGS table to tell standard names by.
// siteLogDir: empty, or a folder of IGS site logs to check each header's
// equipment against; a file that disagrees makes the status 1.
// SIGINT or SIGTERM ends the report after the line being written, with the
// summary of the files read, and returns 128 plus the signal.
int ReportRinex(const Context& ctx, const std::vector<std::string>& paths, const std::string& igsTable,
                const std::string& siteLogDir = {});

}  // namespace qelvan
