// "qelvan sitelog": IGS site logs listed block by block, each receiver type
// resolved in the catalogue as "rinex" resolves header types.
#pragma once

#include "command.h"

#include <string>
#include <vector>

namespace qelvan {

// igsTable: empty, or the IGS table to check receiver, antenna and radome
// codes against. Status 0 when every receiver type resolves, 1 otherwise,
// 2 when a log cannot be used (the others are still listed) or the table
// does not read.
int ReportSiteLogs(const Context& ctx, const std::vector<std::string>& paths, const std::string& igsTable);

}  // namespace qelvan
