// The rules a data centre holds a site log to before it takes it: names
// against the IGS table, the radome where the antenna type puts it, the
// lengths and lists the log's format allows, dates written exactly.
#pragma once

#include "sitelog/sitelog.h"

#include <set>
#include <string>
#include <vector>

namespace qelvan::sitelog {

// The IGS table's names, or null where no table is given: the checks that
// need one are then left out.
struct Standards {
    const std::set<std::string>* receivers = nullptr;
    const std::set<std::string>* antennas = nullptr;
    const std::set<std::string>* radomes = nullptr;
};

// The most characters a log's serial number and firmware version hold, and
// the elevation cutoff above which a warning is due.
constexpr std::size_t kMaxSerialLength = 20;
constexpr std::size_t kMaxFirmwareLength = 11;
constexpr double kMaxQuietCutoff = 5;

// The findings of the rules on the blocks of log, by line, with the kinds
// receiver-type (not an exact IGS name), antenna-type (columns 1-16 not an
// IGS antenna code), radome (columns 17-20 blank or not an IGS radome code),
// radome-mismatch (columns 17-20 and "Antenna Radome Type", one of them
// blank; the reader warns of two that differ), serial-length,
// firmware-length, satellite-system (an item of "A+B" outside GPS, GLO,
// GAL, BDS, QZSS, SBAS, IRNSS), elevation-cutoff (not a number of degrees,
// an error; above kMaxQuietCutoff, a warning) and date-format (a date not
// written CCYY-MM-DD or CCYY-MM-DDThh:mmZ to the letter). Each is an error
// but where said.
std::vector<Finding> Validate(const SiteLog& log, const Standards& standards);

// "text [kind]" of FindingText, for the text reports.
std::string FindingWithKind(const Finding& finding);

}  // namespace qelvan::sitelog
