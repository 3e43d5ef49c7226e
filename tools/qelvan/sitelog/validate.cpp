/*
 * Checks the parsed blocks of a site log against format limits and name tables, and returns what
 * it finds as a list ordered by line. Validate makes one Rules object, passes it every receiver
 * block and then every antenna block, and sorts at the end. The rules don't return results: they
 * append to the one vector that Validate owns, through Error and Warning. Most rules look a field
 * up by its lower-case label and stay silent when it is missing or empty.
 */
#include "sitelog/validate.h"

#include "text.h"

#include <algorithm>
#include <cstdlib>

namespace qelvan::sitelog {

namespace {

// Compared exactly, so "gps" is not accepted. The error message lists its names from this same
// array, so a new entry changes both the check and the text.
const char* const kSystems[] = {"GPS", "GLO", "GAL", "BDS", "QZSS", "SBAS", "IRNSS"};

// Cuts blanks and tabs only. Text with nothing else must return early, since the length below is
// worked out from found positions: " NONE " has b = 1 and its last character at 4, which gives
// length 4.
std::string Trim(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Holds references to the tables and the result vector, so both must outlive it.
class Rules {
public:
    Rules(const Standards& standards, std::vector<Finding>& out) : standards_(standards), out_(out) {}

    // An unknown name is reported at the line of its field, or at the line of the block when the
    // field is absent. An empty type passes here.
    void Receiver(const ReceiverBlock& b) {
        const int typeLine = Line(b.fields, "receiver type", b.line);
        if (standards_.receivers && !b.type.empty() && !standards_.receivers->count(b.type))
            Error("receiver-type", typeLine,
                  b.block + ": Receiver Type " + Quoted(b.type) + " is not an IGS standard name");
        Length("serial-length", b, "serial number", "Serial Number", kMaxSerialLength);
        Length("firmware-length", b, "firmware version", "Firmware Version", kMaxFirmwareLength);
        Systems(b);
        Cutoff(b);
        Dates(b.block, b.fields, b.installed, b.removed);
    }

    // Works on the raw text of the field, because the radome is found by column: in "AOAD/M_T
    // NONE" the name is padded to 16 columns and the radome follows.
    void Antenna(const AntennaBlock& b) {
        const auto type = b.fields.find("antenna type");
        const std::string code = type == b.fields.end() ? std::string() : type->second.value;
        const int line = Line(b.fields, "antenna type", b.line);
        if (standards_.antennas && !b.type.empty() && !standards_.antennas->count(b.type))
            Error("antenna-type", line,
                  b.block + ": " + Quoted(b.type) + " (columns 1-16 of Antenna Type) is not an IGS antenna code");
        // The size test comes first because substr throws when its start is past the end. A text
        // that stops at or before the end of the code columns counts as having no radome.
        const std::string inType =
            code.size() > kAntennaCodeWidth ? Trim(code.substr(kAntennaCodeWidth, kRadomeCodeWidth)) : "";
        // A blank radome and an unknown one exclude each other, so an antenna gets at most one
        // finding of this kind. A wholly empty Antenna Type gets neither.
        if (!code.empty() && inType.empty())
            Error("radome", line,
                  b.block + ": columns 17-20 of Antenna Type are blank: the radome code goes there (NONE for none)");
        else if (standards_.radomes && !inType.empty() && !standards_.radomes->count(inType))
            Error("radome", line,
                  b.block + ": the radome " + Quoted(inType) +
                      " (columns 17-20 of Antenna Type) is not an IGS radome code");
        const auto field = b.fields.find("antenna radome type");
        const std::string radome = field == b.fields.end() ? std::string() : field->second.value;
        // True when just one of the two is empty. The finding goes to the line of the radome field
        // if there is one, else to that of the antenna type.
        if (inType.empty() != radome.empty())
            Error("radome-mismatch", field == b.fields.end() ? line : field->second.line,
                  b.block + ": Antenna Radome Type " + Quoted(radome) + " differs from the radome " + Quoted(inType) +
                      " in columns 17-20 of Antenna Type");
        Length("serial-length", b, "serial number", "Serial Number", kMaxSerialLength);
        Dates(b.block, b.fields, b.installed, b.removed);
    }

private:
    static int Line(const BlockFields& fields, const char* label, int otherwise) {
        const auto it = fields.find(label);
        return it == fields.end() ? otherwise : it->second.line;
    }

    // The first member tells an error (true) from a warning (false). Findings are filled by
    // position, so these two helpers depend on the member order of Finding.
    void Error(const char* kind, int line, const std::string& message) { out_.push_back({true, line, message, kind}); }
    void Warning(const char* kind, int line, const std::string& message) {
        out_.push_back({false, line, message, kind});
    }

    // A template so that receiver and antenna blocks can share it: it needs only their fields and
    // block members. The limit itself is allowed, so a serial number of 20 characters passes and
    // one of 21 is reported.
    template <class Block>
    void Length(const char* kind, const Block& b, const char* label, const char* name, std::size_t most) {
        const auto it = b.fields.find(label);
        if (it == b.fields.end() || it->second.value.size() <= most) return;
        Error(kind, it->second.line,
              b.block + ": " + name + " " + Quoted(it->second.value) + " is " +
                  std::to_string(it->second.value.size()) + " characters, more than the " + std::to_string(most) +
                  " a site log holds");
    }

    // Collects all unknown items into one finding. "GPS+ABC+GLO" gives one item, 'ABC', and the
    // verb "is"; two or more give "are".
    void Systems(const ReceiverBlock& b) {
        const auto it = b.fields.find("satellite system");
        if (it == b.fields.end() || it->second.value.empty()) return;
        const std::string& list = it->second.value;
        std::string bad;
        int count = 0;
        // The item is checked before the loop ends, so the last one, which no '+' follows, is
        // checked too. After a trailing '+', start equals the size, substr gives an empty item,
        // and that is reported as ''.
        for (std::size_t start = 0;;) {
            const std::size_t plus = list.find('+', start);
            const std::string item =
                Trim(list.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
            if (std::find(std::begin(kSystems), std::end(kSystems), item) == std::end(kSystems))
                bad += (count++ == 0 ? "" : ", ") + Quoted(item);
            if (plus == std::string::npos) break;
            start = plus + 1;
        }
        if (bad.empty()) return;
        std::string known;
        for (const char* s : kSystems) known += (known.empty() ? "" : ", ") + std::string(s);
        Error("satellite-system", it->second.line,
              b.block + ": Satellite System " + Quoted(list) + ": " + bad + (count == 1 ? " is" : " are") +
                  " not one of " + known + ", joined by '+'");
    }

    void Cutoff(const ReceiverBlock& b) {
        const auto it = b.fields.find("elevation cutoff setting");
        if (it == b.fields.end() || it->second.value.empty()) return;
        std::string number = it->second.value;
        // Takes off a unit at the end, so "10 deg" becomes "10". A bare "deg" is not cut and then
        // fails as a number.
        if (number.size() > 3 && number.compare(number.size() - 3, 3, "deg") == 0)
            number = Trim(number.substr(0, number.size() - 3));
        char* end = nullptr;
        const double degrees = std::strtod(number.c_str(), &end);
        const std::string said = b.block + ": Elevation Cutoff Setting " + Quoted(it->second.value);
        // The empty test is needed because strtod on "" also stops at the terminator and returns
        // 0. The range is written as a negation so that a NaN, which strtod can read, fails it as
        // well.
        if (number.empty() || *end != '\0' || !(degrees >= 0 && degrees <= 90))
            Error("elevation-cutoff", it->second.line, said + " is not a number of degrees from 0 to 90");
        else if (degrees > kMaxQuietCutoff)
            Warning("elevation-cutoff", it->second.line,
                    said + " is above " + FormatNumber(kMaxQuietCutoff) +
                        " degrees: the receiver leaves out low satellites that data centres want");
    }

    // The reader takes a date in either case; the format's letters are upper case.
    void Dates(const std::string& block, const BlockFields& fields, const Date& installed,
               const std::optional<Date>& removed) {
        // Only a text of 17 characters has a time to check: in "2020-01-02T03:04Z" the T is at
        // index 10 and the Z at 16. Other lengths, such as a date alone, pass.
        const auto check = [&](const Date& d, const char* label, const char* name) {
            const std::string& t = d.text;
            if (t.size() != 17 || (t[10] == 'T' && t[16] == 'Z')) return;
            Error("date-format", Line(fields, label, 0),
                  block + ": " + name + " " + Quoted(t) + " is not written CCYY-MM-DDThh:mmZ (upper-case T and Z)");
        };
        check(installed, "date installed", "Date Installed");
        if (removed) check(*removed, "date removed", "Date Removed");
    }

    const Standards& standards_;
    std::vector<Finding>& out_;
};

}  // namespace

std::vector<Finding> Validate(const SiteLog& log, const Standards& standards) {
    std::vector<Finding> findings;
    Rules rules(standards, findings);
    for (const ReceiverBlock& b : log.receivers) rules.Receiver(b);
    for (const AntennaBlock& b : log.antennas) rules.Antenna(b);
    // Rules run block by block, receivers first, so findings are not yet in line order. The stable
    // sort keeps that order among findings on the same line.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return findings;
}

// A finding without a kind keeps its plain text, with no empty brackets after it.
std::string FindingWithKind(const Finding& finding) {
    return FindingText(finding) + (finding.kind.empty() ? "" : " [" + finding.kind + "]");
}

}  // namespace qelvan::sitelog
