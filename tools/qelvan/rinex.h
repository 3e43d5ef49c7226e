// "qelvan rinex": the receivers that RINEX observation files name, resolved
// as a host resolves them.
#pragma once

#include "commands.h"

#include <string>
#include <vector>

namespace qelvan {

// True for the names of RINEX observation files, in any case: *.yyo, *.yyd,
// *.rnx, *.crx, *.obs, each also with .gz or .Z after it.
bool IsObservationFileName(const std::string& fileName);

// Reports every file named, and every observation file under each folder
// named. igsTable: empty, or the IGS table to tell standard names by.
int ReportRinex(const Context& ctx, const std::vector<std::string>& paths, const std::string& igsTable);

}  // namespace qelvan
