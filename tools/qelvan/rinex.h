// "qelvan rinex": the receivers that RINEX observation files name, resolved
// as a host resolves them.
#pragma once

#include "commands.h"

#include <string>
#include <vector>

namespace qelvan {

// Reports every file named, and every observation file under each folder
// named. igsTable: empty, or the IGS table to tell standard names by.
int ReportRinex(const Context& ctx, const std::vector<std::string>& paths, const std::string& igsTable);

}  // namespace qelvan
