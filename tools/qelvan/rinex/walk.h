// "qelvan rinex": which files a run reads, and in which order.
#pragma once

#include "rinex/file_report.h"

#include <string>
#include <vector>

namespace qelvan {

// The files to read: each file named, and the observation files under each
// folder named, in name order; "-" is standard input. A path not there, or
// a folder or entry of the walk that cannot be read, is a file whose status
// is "error". Links to folders are not followed. unread gets, sorted, the
// files whose names are compressed observation file names in a form not
// read here; stale, sorted, the tool's own temporary files that no write
// has open (left by a run that was killed). Stops early on an interrupt.
std::vector<FileReport> CollectFiles(const std::vector<std::string>& paths, std::vector<std::string>* unread,
                                     std::vector<std::string>* stale);

}  // namespace qelvan
