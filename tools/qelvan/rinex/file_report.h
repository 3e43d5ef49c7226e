// What "qelvan rinex" learns of one file, from the walk that finds it to
// the line that reports it.
#pragma once

#include "rinex/advice.h"
#include "rinex/antex.h"
#include "rinex/mend.h"
#include "rinex/rinex_header.h"
#include "rinex/sitelog_check.h"

#include <optional>
#include <string>
#include <vector>

namespace qelvan {

struct FileReport {
    std::string path;
    std::string root;    // the folder PATH it was found under; "" for a file named
    std::string status;  // "found", "disabled", "not found", "no receiver line", "error"
    RinexHeader header;
    const Resolution* resolution = nullptr;
    std::optional<bool> standard;
    bool walkedRegular = false;  // the walk saw a regular file, not a link: not looked at again
    std::optional<AntennaCheck> antenna;  // with --igs and an antenna line
    std::optional<CalibrationCheck> calibration;  // with --atx and an antenna type
    // With --fix:
    std::vector<HeaderEdit> fixed;  // the edits, made or (with fixError) needed
    std::string output;             // the file written, "" when none
    std::string fixError;           // why the mended file was not written
    // With --sitelogs: the check, made where the file was read.
    std::optional<SiteLogCheck::Result> siteLog;
};

}  // namespace qelvan
