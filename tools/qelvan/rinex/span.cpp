/*
 * Works out the first and last epoch of a RINEX file, in whole seconds. SpanOf prefers the
 * header's own times, then the epoch records of the body, and for the end also the period in a
 * long file name. The records are found by EpochRecords, which reads from both ends of the body
 * towards the middle and stops at the first record met from each side. Where header and records
 * disagree, the header's time stands and a warning is added. SpanNote puts into words the case
 * where only the first epoch is known.
 */
#include "rinex/span.h"

#include <cstddef>

namespace qelvan {

namespace sl = sitelog;

namespace {

// Digits with blanks before them, as I2 or I4 read; nullopt otherwise.
std::optional<int> Number(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    // A blank field is no number, not zero. The callers pass at most four characters, so v cannot
    // overflow.
    if (s.empty()) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The time of an epoch record of observations (flag 0 or 1); nullopt for
// any other line. RINEX 3 and 4: "> 2024 01 25 10 00  0.0000000  0 12";
// RINEX 2: " 24  1 25 10  0  0.0000000  0 12G01G02".
std::optional<sl::Seconds> RecordTime(std::string_view line, bool v2) {
    std::optional<int> y, mo, d, h, mi, s;
    if (v2) {
        // The length is tested first, which keeps every index after it inside the line. The
        // blanks, the decimal point and the flag at their fixed columns tell an epoch record from
        // other lines.
        if (line.size() < 29 || line[0] != ' ' || line[3] != ' ' || line[6] != ' ' || line[9] != ' ' ||
            line[12] != ' ' || line[18] != '.' || (line[28] != '0' && line[28] != '1'))
            return std::nullopt;
        y = Number(line.substr(1, 2));
        mo = Number(line.substr(4, 2));
        d = Number(line.substr(7, 2));
        h = Number(line.substr(10, 2));
        mi = Number(line.substr(13, 2));
        // The three columns before the decimal point give whole seconds; the fraction is dropped,
        // so 29.9990000 reads as 29.
        s = Number(line.substr(15, 3));
        // Two-digit years from 80 to 99 fall in the 1900s and those from 00 to 79 in the 2000s: 98
        // gives 1998 and 24 gives 2024.
        if (y) *y += *y >= 80 ? 1900 : 2000;
    } else {
        if (line.size() < 32 || line[0] != '>' || line[1] != ' ' || line[6] != ' ' || line[9] != ' ' ||
            line[12] != ' ' || line[15] != ' ' || line[21] != '.' || (line[31] != '0' && line[31] != '1'))
            return std::nullopt;
        y = Number(line.substr(2, 4));
        mo = Number(line.substr(7, 2));
        d = Number(line.substr(10, 2));
        h = Number(line.substr(13, 2));
        mi = Number(line.substr(16, 2));
        s = Number(line.substr(18, 3));
    }
    if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
    return sl::SecondsFromCivil(*y, *mo, *d, *h, *mi, *s);
}

// Lines are split at '\n' alone, so those of a file with CRLF line ends still carry the '\r'.
std::string_view WithoutCr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Where the body starts: after the END OF HEADER line.
std::size_t BodyStart(std::string_view whole) {
    std::size_t begin = 0;
    while (begin < whole.size()) {
        std::size_t end = whole.find('\n', begin);
        const std::size_t next = end == std::string_view::npos ? whole.size() : end + 1;
        if (end == std::string_view::npos) end = whole.size();
        if (HeaderLabel(WithoutCr(whole.substr(begin, end - begin))) == "END OF HEADER") return next;
        begin = next;
    }
    // Without an END OF HEADER line the body is empty, and EpochRecords finds no record.
    return whole.size();
}

struct Records {
    std::optional<sl::Seconds> first, last;
};

Records EpochRecords(std::string_view whole, bool v2) {
    Records r;
    const std::size_t body = BodyStart(whole);
    for (std::size_t begin = body; begin < whole.size() && !r.first;) {
        std::size_t end = whole.find('\n', begin);
        if (end == std::string_view::npos) end = whole.size();
        r.first = RecordTime(WithoutCr(whole.substr(begin, end - begin)), v2);
        begin = end + 1;
    }
    // The loop above has then read the whole body without a record, so a search from the end would
    // find none either.
    if (!r.first) return r;
    // From the end back: the last record is near it.
    std::size_t end = whole.size();
    while (end > body && !r.last) {
        // Steps over the line end that closes this line, so that rfind below finds the one before
        // it.
        if (whole[end - 1] == '\n') --end;
        std::size_t begin = whole.rfind('\n', end == 0 ? 0 : end - 1);
        // Held at the body's start, so a header line is not read as a record. In a body with a
        // single record, first and last are the same.
        begin = begin == std::string_view::npos || begin < body ? body : begin + 1;
        r.last = RecordTime(WithoutCr(whole.substr(begin, end - begin)), v2);
        end = begin;
    }
    return r;
}

// The start and end (its last second) of the period a RINEX 3 long name
// gives: "HUBU00DEU_R_20230931500_01H_30S_MO.crx".
std::optional<sl::Seconds> NamePeriodEnd(const std::string& name) {
    if (name.size() < 28 || name[9] != '_' || name[11] != '_' || name[23] != '_' || name[27] != '_')
        return std::nullopt;
    const std::optional<int> year = Number(name.substr(12, 4)), doy = Number(name.substr(16, 3)),
                             hour = Number(name.substr(19, 2)), minute = Number(name.substr(21, 2)),
                             count = Number(name.substr(24, 2));
    // A count of zero would put the end one second before the start, so it is refused.
    if (!year || !doy || !hour || !minute || !count || *doy < 1 || *doy > 366 || *count == 0)
        return std::nullopt;
    const std::optional<sl::Seconds> yearStart = sl::SecondsFromCivil(*year, 1, 1, *hour, *minute);
    if (!yearStart) return std::nullopt;
    sl::Seconds unit = 0;
    switch (name[26]) {
        case 'M': unit = 60; break;
        case 'H': unit = 3600; break;
        case 'D': unit = 86400; break;
        case 'Y': unit = 365 * 86400; break;
        default: return std::nullopt;
    }
    // Day 1 is the year's start itself, hence doy - 1. For 20230931500_01H, yearStart is 1 January
    // 2023 15:00:00; 92 days bring it to 3 April 15:00:00, and 3600 - 1 seconds to 15:59:59.
    return *yearStart + static_cast<sl::Seconds>(*doy - 1) * 86400 + *count * unit - 1;
}

std::string TimeText(sl::Seconds t) { return sl::FormatSeconds(t); }

}  // namespace

std::optional<sl::Seconds> SecondsOf(const RinexEpoch& t) {
    return sl::SecondsFromCivil(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

FileSpan SpanOf(const RinexHeader& header, const std::string& fileName, std::string_view whole,
                std::vector<std::string>* warnings) {
    FileSpan span;
    const std::optional<sl::Seconds> first = header.firstObs ? SecondsOf(*header.firstObs) : std::nullopt;
    const std::optional<sl::Seconds> last = header.lastObs ? SecondsOf(*header.lastObs) : std::nullopt;
    Records records;
    // The body of a compact file is not read for records, so its span comes from the header and
    // the name alone. A version starting with '2' selects the RINEX 2 record layout.
    if (!whole.empty() && !header.compact) records = EpochRecords(whole, !header.version.empty() && header.version[0] == '2');
    if (first && records.first && *first != *records.first)
        warnings->push_back("TIME OF FIRST OBS " + TimeText(*first) + " is not the first epoch record's time, " +
                            TimeText(*records.first));
    if (last && records.last && *last != *records.last)
        warnings->push_back("TIME OF LAST OBS " + TimeText(*last) + " is not the last epoch record's time, " +
                            TimeText(*records.last));
    span.first = first ? first : records.first;
    // A last epoch without a first gives no span, so span.last stays unset even when the header
    // has one.
    if (!span.first) return span;
    if (last) {
        span.last = last;
        span.lastFrom = "TIME OF LAST OBS";
    } else if (records.last) {
        span.last = records.last;
        span.lastFrom = "the last epoch record";
    } else if (const std::optional<sl::Seconds> end = NamePeriodEnd(fileName)) {
        span.last = end;
        span.lastFrom = "the period of the file's name";
    }
    // An end before the start is dropped together with its source, which leaves the first epoch
    // alone. An end equal to the start is kept, as for a file of one epoch.
    if (span.last && *span.last < *span.first) {
        span.last.reset();
        span.lastFrom.clear();
    }
    return span;
}

// Empty too when there is no first epoch, which CompareFields reports in its own note.
std::string SpanNote(const FileSpan& span) {
    if (!span.first || span.last) return "";
    return "the file's span is its first epoch alone: no TIME OF LAST OBS, no epoch record read after it, no "
           "period in its name";
}

}  // namespace qelvan
