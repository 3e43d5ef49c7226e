/*
 * Parses the text form of a site log, checks the fields of either form, and compares a log with
 * the equipment named in an observation file's header. The text is scanned into a RawLog, and a
 * Builder turns that into typed blocks, ids and findings; the XML reader joins at the same point.
 * Problems are collected as findings instead of thrown, and a single error makes a log unusable.
 * Later steps choose the newest log of a station and look up the blocks in force at a moment.
 * Times are compared as seconds since 1970, while their text is kept for messages.
 */
#include "sitelog.h"

#include "base/ascii.h"
#include "sitelog/raw_log.h"
#include "text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace qelvan::sitelog {

namespace {

using json = nlohmann::ordered_json;

// These tests use plain ranges and not the C library's, so the locale plays no part and a byte
// above 0x7F is never a digit or a letter.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAlnum(char c) { return IsDigit(c) || IsLetter(c); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperText(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), Upper);
    return s;
}

std::string Trim(const std::string& s) {
    // Only spaces and tabs are dropped; the scanner has already removed the line ends.
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string BaseName(const std::string& path) {
    // Both separators are accepted on every platform. A path without one is returned whole.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A label as compared: blanks collapsed, lower case.
std::string LabelKey(const std::string& label) {
    // "Marker->ARP  Up Ecc. (m) " becomes "marker->arp up ecc. (m)". Trimming first means a
    // collapsed blank can never end the key.
    std::string key;
    for (char c : Trim(label)) {
        if (IsBlank(c)) {
            if (!key.empty() && key.back() != ' ') key += ' ';
        } else {
            key += qel::FoldAscii(c);
        }
    }
    return key;
}

std::string Value(const std::string& raw) { return FieldValue(raw); }

bool IsStationId(const std::string& s) { return s.size() == 4 && std::all_of(s.begin(), s.end(), IsAlnum); }

// "HOUZ00GLP": station, monument and receiver digits, ISO country code.
bool IsNineCharacterId(const std::string& s) {
    // The length is tested first, because the tests after it index up to position 8.
    return s.size() == 9 && IsStationId(s.substr(0, 4)) && IsDigit(s[4]) && IsDigit(s[5]) && IsLetter(s[6]) &&
           IsLetter(s[7]) && IsLetter(s[8]);
}

// A numbered line at the start of a line: "3.", "3.10", "3.x", "8.1.1".
struct Numbered {
    bool is = false;
    int major = 0;
    std::string id;        // the number as written, "3.10"
    bool heading = false;  // "3.   GNSS Receiver Information": a section's title
    bool templ = false;    // "3.x"
    std::string label, value;
    bool hasColon = false;
};

Numbered ReadNumbered(const std::string& line) {
    Numbered n;
    // At most three digits are taken, which keeps the number small. A line starting with
    // "2007-06-01" stops at the 7 where a dot is needed and so is not numbered. An indented number
    // is not one either.
    std::size_t i = 0;
    while (i < line.size() && IsDigit(line[i]) && i < 3) n.major = n.major * 10 + (line[i++] - '0');
    if (i == 0 || i >= line.size() || line[i] != '.') return n;
    n.is = true;
    // The number ends at a blank or a colon. "3.10 Receiver Type : X" gives the id "3.10", the
    // label " Receiver Type " and the value " X"; the blanks are dropped later.
    std::size_t end = i;
    while (end < line.size() && !IsBlank(line[end]) && line[end] != ':') ++end;
    n.id = line.substr(0, end);
    const std::string minor = line.substr(i + 1, end - i - 1);
    const std::size_t colon = line.find(':', end);
    n.hasColon = colon != std::string::npos;
    // Needs both an empty minor part and no colon, so "3.1" with a field on its line is never
    // taken for a title.
    n.heading = minor.empty() && !n.hasColon;
    n.templ = minor == "x" || minor == "X";
    if (n.hasColon) {
        n.label = line.substr(end, colon - end);
        n.value = line.substr(colon + 1);
    }
    return n;
}

// A date of the log: CCYY-MM-DDThh:mmZ, CCYY-MM-DDThh:mm:ssZ or
// CCYY-MM-DD. Empty: the template.
enum class DateRead { Empty, Ok, Bad };

// Writes to date only when it returns Ok. The untouched patterns of the template count as no date,
// not as a bad one.
DateRead ReadDate(const std::string& text, Date& date) {
    if (text.empty() || text == "CCYY-MM-DDThh:mmZ" || text == "CCYY-MM-DD") return DateRead::Empty;
    // Does not test the length itself: each call below stands behind a size test in the same
    // condition, and must stay there.
    auto digits = [&](std::size_t at, std::size_t n, int& out) {
        out = 0;
        for (std::size_t k = at; k < at + n; ++k) {
            if (!IsDigit(text[k])) return false;
            out = out * 10 + (text[k] - '0');
        }
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    const bool day = text.size() >= 10 && digits(0, 4, y) && text[4] == '-' && digits(5, 2, mo) &&
                     text[7] == '-' && digits(8, 2, d);
    // 17 characters are a time to the minute, 20 one with seconds. Lower-case t and z are accepted
    // too.
    const bool minutes = (text.size() == 17 || text.size() == 20) && Upper(text[10]) == 'T' &&
                         digits(11, 2, h) && text[13] == ':' && digits(14, 2, mi);
    const bool time = minutes && (text.size() == 17 || (text[16] == ':' && digits(17, 2, sec))) &&
                      Upper(text.back()) == 'Z';
    if (!day || (text.size() != 10 && !time)) return DateRead::Bad;
    // Refuses dates that are well written but do not exist, such as 30 February. A date without a
    // time counts as midnight.
    const std::optional<Seconds> at = SecondsFromCivil(y, mo, d, h, mi, sec);
    if (!at) return DateRead::Bad;
    date.text = text;
    date.at = *at;
    return DateRead::Ok;
}

// The lines of the text form into raw: the sections, the blocks of
// sections 3 and 4 and the ids of sections 0 and 1. True when the form's
// title is among the first lines.
bool ScanText(const std::string& bytes, RawLog& raw) {
    auto field = [](RawBlock& block, const std::string& label, const std::string& value, int line) {
        // emplace leaves an existing entry alone, so the first field of a label in a block wins.
        block.fields.emplace(LabelKey(label), RawField{value, line});
    };
    bool title = false;
    // A byte-order mark is skipped, as it would otherwise hide a number or a label on the first
    // line.
    std::size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int number = 0;
    // Points into raw.blocks, whose elements can move when it grows. It is therefore cleared at
    // each numbered line and set again right after a block is added.
    RawBlock* open = nullptr;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        // The last line may lack its line feed; start then passes the end and the loop stops.
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        ++number;
        if (number <= 10 && LabelKey(line).find("site information form") != std::string::npos) title = true;

        const Numbered n = ReadNumbered(line);
        if (n.is) {
            // Any numbered line ends the open block, also a title or a "3.x" template, so the
            // fields below it do not slip into the block before.
            open = nullptr;
            if (n.heading) raw.sections.insert(n.major);
            // Templates and titles make no block. The field on the numbered line itself, usually
            // the type, becomes the first field of the new one.
            if ((n.major == 3 || n.major == 4) && !n.heading && !n.templ && n.hasColon) {
                raw.blocks.push_back({n.id, n.major, number, {}});
                open = &raw.blocks.back();
                field(*open, n.label, n.value, number);
            }
            continue;
        }
        // Only the first colon separates label and value, so the colons of a time such as 00:00
        // stay in the value.
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || LabelKey(line.substr(0, colon)).empty()) continue;
        const std::string label = line.substr(0, colon), value = line.substr(colon + 1);
        if (open) field(*open, label, value, number);
        const std::string key = LabelKey(label);
        // The ids are taken from unnumbered lines anywhere in the file, whatever the section. The
        // count test keeps the first, so a later line with the same label cannot replace it.
        if ((key == "four character id" || key == "nine character id" || key == "iers domes number" ||
             key == "date prepared") &&
            !raw.ids.count(key))
            raw.ids[key] = {value, number};
    }
    return title;
}

// "0.1663", "0.1663 m", "-0.002m": metres. False for other text.
bool ReadMetres(const std::string& text, double& metres) {
    std::string number = Trim(text);
    if (!number.empty() && (number.back() == 'm' || number.back() == 'M'))
        number = Trim(number.substr(0, number.size() - 1));
    const char* first = number.data();
    const char* last = first + number.size();
    // from_chars does not accept a leading plus sign, so it is stepped over.
    if (first != last && *first == '+') ++first;
    // The fixed format admits no exponent, and the point is the decimal sign whatever the locale.
    // The test on end refuses trailing text, as in "0.1 ft", and isfinite refuses the words for
    // infinity and not-a-number, which from_chars can read.
    const auto [end, ec] = std::from_chars(first, last, metres, std::chars_format::fixed);
    return first != last && ec == std::errc() && end == last && std::isfinite(metres);
}

// Applies the rules of a usable log to one RawLog and writes into one SiteLog. It holds references
// to both, so it must not outlive them.
class Builder {
public:
    Builder(const RawLog& raw, SiteLog& log) : raw_(raw), log_(log) {}

    void Build() {
        // The order matters: Ids accepts a 9-character id only if it belongs to the station found
        // here, and the history checks need all blocks in place.
        FindStation();
        Ids();
        // A missing section is an error, whereas one that is present without blocks only gets a
        // warning in CheckHistory.
        if (!raw_.sections.count(3)) Error("missing-section", 0, "section 3 (GNSS Receiver Information) is missing");
        if (!raw_.sections.count(4)) Error("missing-section", 0, "section 4 (GNSS Antenna Information) is missing");
        // Both readers produce blocks of sections 3 and 4 only, so whatever is not a receiver is
        // an antenna.
        for (const RawBlock& b : raw_.blocks) {
            if (b.section == 3)
                Receiver(b);
            else
                Antenna(b);
        }
        CheckHistory(log_.receivers, 3, "receiver");
        CheckHistory(log_.antennas, 4, "antenna");
        std::stable_sort(log_.findings.begin(), log_.findings.end(),
                         [](const Finding& a, const Finding& b) { return a.line < b.line; });
    }

private:
    void Error(const char* kind, int line, const std::string& message) {
        log_.findings.push_back({true, line, message, kind});
    }
    void Warning(const char* kind, int line, const std::string& message) {
        log_.findings.push_back({false, line, message, kind});
    }

    // Null means that the log has no such field, which callers treat differently from an empty
    // value.
    const RawField* Id(const char* key) const {
        auto it = raw_.ids.find(key);
        return it == raw_.ids.end() ? nullptr : &it->second;
    }

    // The 9-character id, the DOMES number and the date prepared.
    void Ids() {
        const RawField* nine = Id("nine character id");
        const std::string id = nine ? UpperText(Value(nine->value)) : std::string();
        const std::string file = UpperText(BaseName(log_.path));
        // Requires a known station and a matching start, so an id of another station is never
        // stored.
        auto ofStation = [&](const std::string& nineId) {
            return !log_.station.empty() && IsNineCharacterId(nineId) && nineId.compare(0, 4, log_.station) == 0;
        };
        if (ofStation(id))
            log_.nineCharacterId = id;
        else if (file.size() > 9 && (file[9] == '_' || file[9] == '.') && ofStation(file.substr(0, 9)))
            log_.nineCharacterId = file.substr(0, 9);
        if (const RawField* domes = Id("iers domes number")) log_.domes = Value(domes->value);
        if (const RawField* prepared = Id("date prepared")) {
            const std::string text = Value(prepared->value);
            Date date;
            switch (ReadDate(text, date)) {
            case DateRead::Empty: break;
            case DateRead::Ok: log_.prepared = date; break;
            // Only a warning: the log stays usable without a date, and DayOf falls back on the
            // date in the file name.
            case DateRead::Bad:
                Warning("date-format", prepared->line, "Date Prepared " + Quoted(text) + " is not CCYY-MM-DD");
                break;
            }
        }
    }

    void FindStation() {
        std::string source;
        // The first valid id decides the station. The second is still checked and only compared,
        // so a contradiction gives a warning and changes nothing.
        for (const char* key : {"four character id", "nine character id"}) {
            const RawField* it = Id(key);
            if (!it) continue;
            const std::string id = Value(it->value);
            // The two keys differ in their first letter, which is enough to tell which rule
            // applies.
            const bool four = key[0] == 'f';
            const std::string name = four ? "Four Character ID" : "Nine Character ID";
            if (four ? IsStationId(id) : IsNineCharacterId(id)) {
                const std::string station = UpperText(id.substr(0, 4));
                if (log_.station.empty()) {
                    log_.station = station;
                    source = name;
                } else if (log_.station != station) {
                    Warning("station-id", it->line, name + " " + Quoted(id) + " names another station than " +
                                                 source + " (" + log_.station + "); the station is " +
                                                 log_.station);
                }
            } else {
                Warning("station-id", it->line,
                        name + (id.empty() ? " is empty" : " " + Quoted(id) + " is not a station id"));
            }
        }
        if (!log_.station.empty()) return;
        const std::string file = BaseName(log_.path);
        // A name shorter than four characters gives a shorter string, which IsStationId refuses.
        const std::string first = file.substr(0, 4);
        if (IsStationId(first)) {
            log_.station = UpperText(first);
            Warning("station-id", 0,
                    "no station id in the log; the station " + log_.station + " is taken from the file name");
        } else {
            Error("station-id", 0,
                  "no station id: neither Four Character ID nor Nine Character ID holds one, and the file "
                  "name " +
                      Quoted(file) + " does not begin with one");
        }
    }

    // The installation dates of a block; false after an error.
    bool Dates(const RawBlock& b, Date& installed, std::optional<Date>& removed) {
        // An absent field and a placeholder both become empty text. The Bad case can only arise
        // from text that is there, so the pointer is not null where its line is used.
        const RawField* in = b.Find("date installed");
        const std::string inText = in ? Value(in->value) : std::string();
        switch (ReadDate(inText, installed)) {
        case DateRead::Empty: Error("date-missing", in ? in->line : b.line, b.id + ": no Date Installed"); return false;
        case DateRead::Bad:
            Error("date-format", in->line,
                  b.id + ": Date Installed " + Quoted(inText) + " is not CCYY-MM-DDThh:mmZ or CCYY-MM-DD");
            return false;
        case DateRead::Ok: break;
        }
        const RawField* out = b.Find("date removed");
        const std::string outText = out ? Value(out->value) : std::string();
        Date date;
        switch (ReadDate(outText, date)) {
        // No removal date leaves removed empty, which means that the equipment is still in place.
        case DateRead::Empty: return true;
        case DateRead::Bad:
            Error("date-format", out->line,
                  b.id + ": Date Removed " + Quoted(outText) + " is not CCYY-MM-DDThh:mmZ or CCYY-MM-DD");
            return false;
        case DateRead::Ok: break;
        }
        if (date.at < installed.at) {
            Error("date-order", out->line, b.id + ": removed " + date.text + " before it was installed " + installed.text);
            return false;
        }
        // Kept with a warning, not refused: InForce excludes the moment of removal, so such a
        // block matches no time.
        if (date.at == installed.at)
            Warning("zero-length", out->line,
                    b.id + ": removed " + date.text + " at the moment it was installed; it is never in force");
        removed = date;
        return true;
    }

    // Keeps every field under its label with its line, also those that have no member of their
    // own. Placeholders become empty values.
    static BlockFields Fields(const RawBlock& b) {
        BlockFields fields;
        for (const auto& [label, f] : b.fields) fields.emplace(label, BlockField{Value(f.value), f.line});
        return fields;
    }

    void Receiver(const RawBlock& b) {
        ReceiverBlock r;
        r.block = b.id;
        r.line = b.line;
        r.type = b.Text("receiver type");
        r.serial = b.Text("serial number");
        r.firmware = b.Text("firmware version");
        // A block with bad dates is left out of the list, and the error just recorded makes the
        // whole log unusable.
        if (!Dates(b, r.installed, r.removed)) return;
        r.fields = Fields(b);
        if (r.type.empty()) Warning("missing-type", b.line, b.id + ": no Receiver Type");
        log_.receivers.push_back(std::move(r));
    }

    void Antenna(const RawBlock& b) {
        AntennaBlock a;
        a.block = b.id;
        a.line = b.line;
        // The type field can hold two codes in fixed columns, the antenna and then its radome.
        // They are cut by width and not at a blank, because the antenna code may contain blanks.
        const std::string code = b.Text("antenna type");
        a.type = Trim(code.substr(0, kAntennaCodeWidth));
        // The length is tested first because substr throws when it starts beyond the end.
        const std::string inType = code.size() > kAntennaCodeWidth
                                       ? Trim(code.substr(kAntennaCodeWidth, kRadomeCodeWidth))
                                       : std::string();
        const std::string field = b.Text("antenna radome type");
        // The separate radome field wins over the columns of the type. A difference between the
        // two is reported only when both are filled.
        a.radome = field.empty() ? inType : field;
        if (!inType.empty() && !field.empty() && inType != field)
            Warning("radome-mismatch", b.Find("antenna radome type")->line,
                    b.id + ": Antenna Radome Type " + Quoted(field) + " differs from the radome " +
                        Quoted(inType) + " in Antenna Type; the radome is " + Quoted(field));
        a.serial = b.Text("serial number");
        // Read before the dates, so a bad length is reported even for a block that is then
        // dropped. The prefixes stop before the point and the unit, which are not written alike
        // for all three.
        Eccentricity(b, "marker->arp up ecc", "Up", a.up);
        Eccentricity(b, "marker->arp north ecc", "North", a.north);
        Eccentricity(b, "marker->arp east ecc", "East", a.east);
        if (!Dates(b, a.installed, a.removed)) return;
        a.fields = Fields(b);
        if (a.type.empty()) Warning("missing-type", b.line, b.id + ": no Antenna Type");
        log_.antennas.push_back(std::move(a));
    }

    // The eccentricity whose label starts with prefix ("marker->arp up ecc.
    // (m)", "marker->arp north ecc(m)"); a value that is not metres is
    // worth a warning and left out.
    void Eccentricity(const RawBlock& b, const std::string& prefix, const char* which, std::optional<double>& out) {
        // The map is sorted, so if any label starts with the prefix, the first key not less than
        // it does. One look is enough.
        auto it = b.fields.lower_bound(prefix);
        if (it == b.fields.end() || it->first.compare(0, prefix.size(), prefix) != 0) return;
        const std::string text = Value(it->second.value);
        double metres = 0;
        // A placeholder or an empty value leaves out unset without a warning; it is not taken for
        // zero.
        if (text.empty()) return;
        if (ReadMetres(text, metres))
            out = metres;
        else
            Warning("eccentricity", it->second.line, b.id + ": Marker->ARP " + which + " Ecc. " + Quoted(text) +
                                         " is not a length in metres");
    }

    // Installations in the order of the blocks; an overlap leaves the later
    // block in force and is worth a warning, a step back in time is an error.
    template <class Block>
    void CheckHistory(const std::vector<Block>& blocks, int section, const char* what) {
        // Looks at the raw blocks as well: a section whose blocks were all dropped for bad dates
        // is not reported as empty.
        if (raw_.sections.count(section) && blocks.empty() &&
            std::none_of(raw_.blocks.begin(), raw_.blocks.end(),
                         [&](const RawBlock& b) { return b.section == section; }))
            Warning("empty-section", 0, "section " + std::to_string(section) + " lists no " + what);
        std::set<std::string> seen;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const Block& cur = blocks[i];
            // insert tells whether the number is new, so a repeated block number is reported at
            // each repetition and the block is still kept.
            if (!seen.insert(cur.block).second) Warning("duplicate-block", cur.line, cur.block + " appears more than once");
            if (i == 0) continue;
            const Block& prev = blocks[i - 1];
            // Each block is compared only with the one before it. If 3.1 was removed on 2008-01-01
            // and 3.2 installed on 2007-12-01, that is a warning. Installation at the very moment
            // of the earlier removal gives no finding.
            if (cur.installed.at < prev.installed.at) {
                Error("date-order", cur.line, cur.block + ": installed " + cur.installed.text + ", before " + prev.block +
                                    " (installed " + prev.installed.text +
                                    "); blocks must follow their installations");
            } else if (!prev.removed) {
                Warning("date-order", cur.line, cur.block + ": installed " + cur.installed.text + " while " + prev.block +
                                      " has no Date Removed; " + cur.block + " is taken from then on");
            } else if (prev.removed->at > cur.installed.at) {
                Warning("date-order", cur.line, cur.block + ": installed " + cur.installed.text + ", before " + prev.block +
                                      " was removed " + prev.removed->text + "; " + cur.block +
                                      " is taken from then on");
            }
        }
    }

    const RawLog& raw_;
    SiteLog& log_;
};

// The _CCYYMMDD of a log's file name; empty without one.
std::string DateInName(const std::string& path) {
    const std::string name = BaseName(path);
    std::string found;
    // Goes through the whole name, so the last date found wins. The bound leaves room for the
    // underscore and eight digits.
    for (std::size_t i = 0; i + 9 <= name.size(); ++i) {
        if (name[i] != '_') continue;
        const std::string date = name.substr(i + 1, 8);
        // A ninth digit disqualifies the run. The digits are not checked against the calendar, as
        // they only serve for sorting.
        if (std::all_of(date.begin(), date.end(), IsDigit) && (i + 9 == name.size() || !IsDigit(name[i + 9])))
            found = date;
    }
    return found;
}

template <class Block>
const Block* InForce(const std::vector<Block>& blocks, Seconds t) {
    // The last match wins, so where blocks overlap the later one is in force. The installation
    // moment belongs to a block and the removal moment does not, so an exchange at one instant
    // leaves no doubt.
    const Block* found = nullptr;
    for (const Block& b : blocks)
        if (b.installed.at <= t && (!b.removed || t < b.removed->at)) found = &b;
    return found;
}

// The log's value cut to the header's field, both without blanks around.
bool SameText(const std::string& header, const std::string& log, std::size_t width) {
    // Only the log's value is cut, because a header field has a limited width and may hold a
    // shortened form of it.
    return Trim(header) == Trim(log.substr(0, width));
}

json DateJson(const std::optional<Date>& d) { return d ? json(ToUtf8(d->text)) : json(nullptr); }

}  // namespace

std::optional<Seconds> SecondsFromCivil(int year, int month, int day, int hour, int minute, int second) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month is tested before it is used as an index. Second 60 is accepted for a leap second
    // and counts as the first second of the next minute.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > kDays[month - 1] + (month == 2 && leap ? 1 : 0) || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    // Days since 1970-01-01 in the proleptic Gregorian calendar.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yoe = y - era * 400;
    // For 1970-01-01, y is 1969, era 4 and yoe 369; doy is 306 and doe 135080. 4 * 146097 + 135080
    // is 719468, which the constant below brings to day 0.
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const Seconds days = static_cast<Seconds>(era) * 146097 + doe - 719468;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

std::string FormatSeconds(Seconds t) {
    // Rounds down where plain division would round towards zero. For -1, the day is -1 and the
    // rest 86399, which is 1969-12-31T23:59:59Z.
    Seconds days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    const Seconds rest = t - days * 86400;
    days += 719468;
    // Rounds down in the same way, for days before the first era.
    const Seconds era = (days >= 0 ? days : days - 146096) / 146097;
    const Seconds doe = days - era * 146097;
    // Takes the leap days out before dividing by 365. For day 0, doe is 135080, and (135080 - 92 +
    // 3 - 0) / 365 gives year 369 of its era.
    const Seconds yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const Seconds doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Counts months from March as 0, so 10 and 11 are January and February, which belong to the
    // next calendar year. This reverses the shift in SecondsFromCivil.
    const Seconds mp = (5 * doy + 2) / 153;
    const Seconds d = doy - (153 * mp + 2) / 5 + 1;
    const Seconds m = mp < 10 ? mp + 3 : mp - 9;
    const Seconds y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    auto two = [](Seconds v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
    std::string year = std::to_string(y);
    // DayOf cuts the first ten characters, so the year has to fill four places.
    if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
    return year + "-" + two(m) + "-" + two(d) + "T" + two(rest / 3600) + ":" + two(rest / 60 % 60) + ":" +
           two(rest % 60) + "Z";
}

std::string FindingText(const Finding& f) {
    return f.line > 0 ? "line " + std::to_string(f.line) + ": " + f.message : f.message;
}

bool SiteLog::Usable() const {
    // Warnings do not count, and a log without findings is usable.
    return std::none_of(findings.begin(), findings.end(), [](const Finding& f) { return f.error; });
}

const RawField* RawBlock::Find(const char* key) const {
    // The key must be spelt as LabelKey gives it; the match is exact.
    auto it = fields.find(key);
    return it == fields.end() ? nullptr : &it->second;
}

std::string RawBlock::Text(const char* key) const {
    const RawField* f = Find(key);
    return f ? FieldValue(f->value) : std::string();
}

std::string FieldValue(const std::string& raw) {
    std::string v = Trim(raw);
    // Only a value wholly enclosed is a placeholder: "(x) 5" stays as it is.
    if (v.size() >= 2 && v.front() == '(' && v.back() == ')') return {};
    return v;
}

void BuildSiteLog(const RawLog& raw, SiteLog& log) { Builder(raw, log).Build(); }

SiteLog ParseSiteLog(const std::string& bytes, const std::string& path) {
    SiteLog log;
    log.path = path;
    auto error = [&](const std::string& message) {
        log.findings.push_back({true, 0, message, "not-a-site-log"});
    };
    if (bytes.size() > kMaxSiteLogBytes) {
        error("not an IGS site log: " + std::to_string(bytes.size()) + " bytes, more than " +
              std::to_string(kMaxSiteLogBytes) + " a site log could hold");
        return log;
    }
    // The text form never holds a zero byte, so this stops other kinds of file before their lines
    // are scanned.
    if (bytes.find('\0') != std::string::npos) {
        error("not an IGS site log: the file holds binary data");
        return log;
    }
    RawLog raw;
    const bool title = ScanText(bytes, raw);
    // One sign of the form is enough to go on. A log with the title but without sections reaches
    // the Builder, which reports each missing section by name, a more useful message than this
    // one.
    if (!title && !raw.sections.count(3) && !raw.sections.count(4)) {
        error("not an IGS site log: no 'Site Information Form' title and no sections 3 and 4");
        return log;
    }
    BuildSiteLog(raw, log);
    return log;
}

namespace {

// The day a log was made, CCYYMMDD: its Date Prepared, else its file name's.
std::string DayOf(const SiteLog& log) {
    if (!log.prepared) return DateInName(log.path);
    // "2007-06-01T00:00:00Z" is cut to its date and loses the hyphens, giving "20070601". That is
    // the notation of DateInName, so both kinds compare as text; an empty day sorts before any
    // date.
    std::string day = FormatSeconds(log.prepared->at).substr(0, 10);
    day.erase(std::remove(day.begin(), day.end(), '-'), day.end());
    return day;
}

// The newest log that keep accepts, or null if there is none. The day decides first, then the date
// in the name, then the name itself; on a full tie the later log wins. The pointer leads into logs
// and lasts only while that vector is unchanged.
template <class Keep>
const SiteLog* Newest(const std::vector<SiteLog>& logs, Keep keep) {
    const SiteLog* best = nullptr;
    for (const SiteLog& log : logs) {
        if (!keep(log)) continue;
        if (!best || std::make_tuple(DayOf(log), DateInName(log.path), BaseName(log.path)) >=
                         std::make_tuple(DayOf(*best), DateInName(best->path), BaseName(best->path)))
            best = &log;
    }
    return best;
}

}  // namespace

const SiteLog* ChooseLog(const std::vector<SiteLog>& logs, const std::string& station) {
    return Newest(logs,
                  [&](const SiteLog& log) { return !log.station.empty() && qel::EqualFolded(log.station, station); });
}

std::string StationOfFile(const std::string& marker, const std::string& fileName) {
    // The marker name has priority, and the file name serves only when the marker is blank. The
    // result is not checked to be a station id.
    const std::string m = Trim(marker);
    return UpperText((m.empty() ? BaseName(fileName) : m).substr(0, 4));
}

std::string NineCharacterIdOfFile(const std::string& marker, const std::string& fileName) {
    const std::string m = UpperText(Trim(marker));
    // A marker may already carry the full id, with more text after it.
    if (m.size() >= 9 && IsNineCharacterId(m.substr(0, 9))) return m.substr(0, 9);
    // SSSSMRCCC_S_YYYYDDDHHMM_...: the id, the data source, the start.
    const std::string name = UpperText(BaseName(fileName));
    // The size test guards the fixed positions. In HOUZ00GLP_R_20071520000_ the id fills 0 to 8,
    // the source is at 10, the eleven digits of the start run from 12 to 22, and underscores stand
    // at 9, 11 and 23.
    const bool longName = name.size() > 24 && IsNineCharacterId(name.substr(0, 9)) && name[9] == '_' &&
                          IsLetter(name[10]) && name[11] == '_' &&
                          std::all_of(name.begin() + 12, name.begin() + 23, IsDigit) && name[23] == '_';
    // When the marker names another station than the file name, the name's id is not used.
    if (!longName || (!m.empty() && m.compare(0, 4, name, 0, 4) != 0)) return {};
    return name.substr(0, 9);
}

StationChoice ChooseStationLog(const std::vector<SiteLog>& logs, const std::string& marker,
                               const std::string& fileName) {
    return ChooseStationLogOf(logs, StationOfFile(marker, fileName), NineCharacterIdOfFile(marker, fileName));
}

StationChoice ChooseStationLogOf(const std::vector<SiteLog>& logs, const std::string& station,
                                 const std::string& nine) {
    StationChoice c;
    c.station = station;
    c.nine = nine;
    auto ofStation = [&](const SiteLog& log) {
        return !log.station.empty() && qel::EqualFolded(log.station, c.station);
    };
    // The number of different ids decides what follows: with at most one, the four characters
    // suffice; with more, only the full id can tell the stations apart.
    std::set<std::string> stations;  // the distinct 9-character ids of the logs of the 4-character id
    for (const SiteLog& log : logs)
        if (ofStation(log) && !log.nineCharacterId.empty()) stations.insert(log.nineCharacterId);
    // The id is compared exactly, so it has to be in upper case, as the Builder stores it.
    const bool found = !c.nine.empty() && stations.count(c.nine);
    if (found && stations.size() > 1) {
        // Logs without a 9-character id are left out here, as nothing shows which of the stations
        // they describe.
        c.log = Newest(logs, [&](const SiteLog& log) { return log.nineCharacterId == c.nine; });
        return c;
    }
    // One station: its logs with the 9-character id and those without any.
    if (stations.size() <= 1) {
        // A log without the long id may win here if it is the newest. With no log of the station
        // at all, the result is null, without a warning.
        c.log = Newest(logs, ofStation);
        if (c.log && !c.nine.empty() && !found)
            c.warning = "the file's 9-character id " + c.nine + " is in no site log; its log is chosen by the " +
                        "4-character id " + c.station;
        return c;
    }
    std::string ids;
    for (const std::string& id : stations) {
        // Offers the newest log of each station, in the order of the sorted ids, and leaves c.log
        // unset so that no station is guessed.
        c.candidates.push_back(Newest(logs, [&](const SiteLog& log) { return log.nineCharacterId == id; }));
        ids += (ids.empty() ? "" : ", ") + id;
    }
    c.note = "the site logs of " + c.station + " are of " + std::to_string(stations.size()) + " stations (" +
             ids + ") and " +
             (c.nine.empty() ? std::string("the file has no 9-character id")
                             : "the file's 9-character id " + c.nine + " is none of them") +
             ": matched to none";
    return c;
}

const ReceiverBlock* ReceiverAt(const SiteLog& log, Seconds t) { return InForce(log.receivers, t); }
const AntennaBlock* AntennaAt(const SiteLog& log, Seconds t) { return InForce(log.antennas, t); }

Comparison Compare(const SiteLog& log, const HeaderEquipment& header, const ReceiverResolver& resolve) {
    Comparison c;
    if (!header.firstObs) {
        c.note = "the header has no TIME OF FIRST OBS";
        return c;
    }
    // The equipment is judged at the first observation only; a change later in the file plays no
    // part.
    const Seconds t = *header.firstObs;
    auto compare = [&](const char* field, const std::string& h, const std::string& l, std::size_t width) {
        // What the log leaves empty cannot contradict the header. The reverse does count: a value
        // in the log against an empty header field is a difference.
        if (Trim(l).empty() || SameText(h, l, width)) return;
        c.differences.push_back({field, Trim(h), Trim(l)});
    };
    std::vector<std::string> missing;
    if (const ReceiverBlock* r = ReceiverAt(log, t)) {
        c.receiver = *r;
        const std::string logType = Trim(r->type.substr(0, kHeaderFieldWidth));
        if (!logType.empty()) {
            // The resolver can accept two different spellings as one receiver. Only when it cannot
            // decide, or is not given, does the text comparison settle it; Different is always
            // reported.
            const Resolution how =
                resolve ? resolve(Trim(header.receiverType), logType) : Resolution::Unresolved;
            if (how == Resolution::Different ||
                (how == Resolution::Unresolved && !SameText(header.receiverType, logType, kHeaderFieldWidth)))
                c.differences.push_back({"receiver type", Trim(header.receiverType), r->type});
        }
        compare("receiver number", header.receiverNumber, r->serial, kHeaderFieldWidth);
        compare("receiver version", header.receiverVersion, r->firmware, kHeaderFieldWidth);
    } else {
        // Tells a log that lists nothing from one whose blocks do not cover the moment.
        missing.push_back(log.receivers.empty() ? "no receiver block" : "no receiver block in force");
    }
    if (const AntennaBlock* a = AntennaAt(log, t)) {
        c.antenna = *a;
        compare("antenna type", header.antennaType, a->type, kAntennaCodeWidth);
        compare("antenna radome", header.antennaRadome, a->radome, kRadomeCodeWidth);
        compare("antenna number", header.antennaNumber, a->serial, kHeaderFieldWidth);
    } else {
        missing.push_back(log.antennas.empty() ? "no antenna block" : "no antenna block in force");
    }
    if (!missing.empty()) {
        c.note = missing[0] + (missing.size() > 1 ? " and " + missing[1] : std::string()) + " at " +
                 FormatSeconds(t);
        // Before the first installation of what is missing, say so.
        std::optional<Seconds> first;
        // Only the kinds of equipment that are missing count, and the earlier of their first
        // installations is used. The front block is the earliest, since blocks out of order are an
        // error.
        if (!c.receiver && !log.receivers.empty()) first = log.receivers.front().installed.at;
        if (!c.antenna && !log.antennas.empty() && (!first || log.antennas.front().installed.at < *first))
            first = log.antennas.front().installed.at;
        if (first && t < *first) c.note += ", before the first installation (" + FormatSeconds(*first) + ")";
    }
    // Without both blocks there is no agreement, even if nothing differs.
    c.agrees = c.receiver && c.antenna && c.differences.empty();
    return c;
}

// The log's text is in its own code page, so each string is converted before it enters the JSON. A
// null removal date means still installed.
json ToJson(const ReceiverBlock& b) {
    return {{"block", ToUtf8(b.block)},
            {"type", ToUtf8(b.type)},
            {"serial", ToUtf8(b.serial)},
            {"firmware", ToUtf8(b.firmware)},
            {"installed", ToUtf8(b.installed.text)},
            {"removed", DateJson(b.removed)}};
}

json ToJson(const AntennaBlock& b) {
    // A length that was not given becomes null, so it cannot be mistaken for a measured zero.
    auto metres = [](const std::optional<double>& v) { return v ? json(*v) : json(nullptr); };
    return {{"block", ToUtf8(b.block)},
            {"type", ToUtf8(b.type)},
            {"radome", ToUtf8(b.radome)},
            {"serial", ToUtf8(b.serial)},
            {"installed", ToUtf8(b.installed.text)},
            {"removed", DateJson(b.removed)},
            {"up", metres(b.up)},
            {"east", metres(b.east)},
            {"north", metres(b.north)}};
}

json ToJson(const Finding& f) {
    return {{"kind", f.kind},
            {"severity", f.error ? "error" : "warning"},
            {"line", f.line > 0 ? json(f.line) : json(nullptr)},
            {"message", ToUtf8(f.message)}};
}

json ToJson(const SiteLog& log) {
    // Started as arrays, so that a log without blocks gives empty lists and not null.
    json receivers = json::array(), antennas = json::array();
    for (const ReceiverBlock& b : log.receivers) receivers.push_back(ToJson(b));
    for (const AntennaBlock& b : log.antennas) antennas.push_back(ToJson(b));
    // A missing value is written as null rather than as an empty string.
    auto text = [](const std::string& s) { return s.empty() ? json(nullptr) : json(ToUtf8(s)); };
    return {{"path", PathToUtf8(log.path)},
            {"station", text(log.station)},
            {"nine_character_id", text(log.nineCharacterId)},
            {"domes", text(log.domes)},
            {"prepared", DateJson(log.prepared)},
            {"receivers", receivers},
            {"antennas", antennas}};
}

json ToJson(const Comparison& c, const SiteLog& log) {
    json differences = json::array();
    for (const Difference& d : c.differences)
        differences.push_back(
            {{"field", d.field}, {"header", ToUtf8(d.header)}, {"sitelog", ToUtf8(d.sitelog)}});
    json j = {{"path", PathToUtf8(log.path)},
              {"station", log.station.empty() ? json(nullptr) : json(ToUtf8(log.station))},
              {"receiver_block", c.receiver ? ToJson(*c.receiver) : json(nullptr)},
              {"antenna_block", c.antenna ? ToJson(*c.antenna) : json(nullptr)},
              {"agrees", c.agrees},
              {"differences", differences}};
    // The key exists only when there is something to say, so a reader must allow for its absence.
    if (!c.note.empty()) j["note"] = ToUtf8(c.note);
    return j;
}

}  // namespace qelvan::sitelog
