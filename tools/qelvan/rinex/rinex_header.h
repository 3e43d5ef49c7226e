// The header of a RINEX observation file (versions 2, 3 and 4, also in
// Hatanaka's compact form): read up to END OF HEADER and no further.
#pragma once

#include "rinex/header_input.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelvan {

constexpr int kMaxHeaderLines = 2000;            // without END OF HEADER: an error
constexpr std::size_t kMaxHeaderBytes = 1 << 20;  // likewise, 1 MB

// TIME OF FIRST OBS (5I6, F13.7) to the whole second; its time system is
// not kept.
struct RinexEpoch {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct RinexHeader {
    bool ok = false;         // false: error says why
    std::string error;       // one line, with the line number where one applies
    std::string version;     // "3.04", as written in columns 1-9
    bool compact = false;    // Hatanaka-compressed (CRINEX lines first)
    std::string marker;      // MARKER NAME, columns 1-60
    bool hasReceiver = false;
    std::string number;      // REC # / TYPE / VERS columns 1-20
    std::string type;        // columns 21-40, trailing blanks removed, nothing else changed
    std::string firmware;    // columns 41-60
    int receiverLine = 0;    // its line number
    // The warning about a REC # / TYPE / VERS label out of columns 61-80
    // when there is no receiver line (that is why), else "".
    std::string receiverMisplaced;
    bool hasAntenna = false;   // the first ANT # / TYPE line
    std::string antennaNumber; // its columns 1-20, blanks around removed
    std::string antennaField;  // its columns 21-40 as written, padded to 20
    // "line 7: ...": lines longer than 80 columns, the labels read here
    // (RINEX VERSION / TYPE, MARKER NAME, REC # / TYPE / VERS, ANT # / TYPE,
    // END OF HEADER) ending a line outside columns 61-80, a second
    // REC # / TYPE / VERS line.
    std::vector<std::string> warnings;
    std::string antennaType;    // columns 21-36, the antenna code, trimmed
    std::string antennaRadome;  // columns 37-40, the radome code, trimmed
    bool hasFirstObs = false;   // a TIME OF FIRST OBS line, read or not
    std::optional<RinexEpoch> firstObs;  // nullopt: no line, or one that does not read
    bool hasLastObs = false;    // likewise TIME OF LAST OBS
    std::optional<RinexEpoch> lastObs;
    // The header's lines through END OF HEADER, each ended by LF (a CR
    // before it and a byte-order mark dropped), as the header fields read them.
    std::string text;
};

// True for the names of RINEX observation files, in any case: *.yyo, *.yyd,
// *.rnx, *.crx, *.obs, each also with .gz, .Z, .bz2 or .zst after it (a
// build that cannot read one of these says so when it reads the file).
bool IsObservationFileName(const std::string& fileName);

// True for an observation file's name with a compression after it that is
// not read here (.xz, .lz4, .zip, .7z and the like), in any case.
bool HasUnreadCompression(const std::string& fileName);

// s without the blanks (' ') at its end, or at both ends.
std::string_view TrimRight(std::string_view s);
std::string_view Trim(std::string_view s);

// A header line's label: columns 61-80, trailing blanks removed.
std::string_view HeaderLabel(std::string_view line);

// Reads lines from source until END OF HEADER. Lines end in LF or CRLF; a
// UTF-8 byte-order mark before the first line is skipped; a line shorter
// than 80 columns reads as if padded with blanks.
RinexHeader ReadRinexHeader(ByteSource& source);

}  // namespace qelvan
