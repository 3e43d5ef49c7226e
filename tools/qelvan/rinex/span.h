// The span of an observation file: from its first epoch to its last, as
// far as the header, the epoch records and the file's name tell them.
#pragma once

#include "rinex/rinex_header.h"
#include "sitelog/sitelog.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelvan {

struct FileSpan {
    std::optional<sitelog::Seconds> first;  // nullopt: no first epoch is known
    std::optional<sitelog::Seconds> last;   // nullopt: the first epoch alone
    // Where the last epoch comes from: "TIME OF LAST OBS", "the last epoch
    // record", "the period of the file's name"; "" without one.
    std::string lastFrom;
};

// The span of a file whose header read: from TIME OF FIRST OBS (else its
// first epoch record) to TIME OF LAST OBS, else its last epoch record, else
// the end of the period its RINEX 3 long name gives ("_01D_"), else its
// first epoch alone. whole is the file's text when it was read to its end
// (the epoch records are read there, but for Hatanaka's compact form, whose
// records are differences), else empty. Where whole is read, a TIME OF
// FIRST OBS or LAST OBS that is not the time of the first or last epoch
// record is a warning in *warnings, with both times.
FileSpan SpanOf(const RinexHeader& header, const std::string& fileName, std::string_view whole,
                std::vector<std::string>* warnings);

// The seconds of a header's epoch; nullopt when it is no date.
std::optional<sitelog::Seconds> SecondsOf(const RinexEpoch& epoch);

// What a span without a last epoch is, in a sentence; "" when it has one.
std::string SpanNote(const FileSpan& span);

}  // namespace qelvan
