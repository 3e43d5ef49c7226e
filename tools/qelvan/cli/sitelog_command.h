// "qelvan sitelog": IGS site logs listed block by block, each receiver type
// resolved in the catalogue as "rinex" resolves header types, each antenna's
// calibration found in an ANTEX, each log held to a data centre's rules.
#pragma once

#include "command.h"

#include <string>
#include <vector>

namespace qelvan {

struct SiteLogOptions {
    std::string igsTable;  // empty, or the IGS table to check receiver, antenna and radome codes against
    std::string antex;     // empty, or an ANTEX file to check each antenna block's calibration in
    bool strict = false;   // hold each log to a data centre's rules; its warnings count as errors
};

// Status 2 when a log cannot be used (the others are still listed) or a
// table does not read; else 1 when a log has an error (with strict, also a
// warning) or a receiver type does not resolve; else 0.
int ReportSiteLogs(const Context& ctx, const std::vector<std::string>& paths, const SiteLogOptions& options);

}  // namespace qelvan
