#include "rinex/mend.h"

#include "rinex/rinex_header.h"

#include <cstddef>

namespace qelvan {
namespace {

constexpr std::size_t kFieldBegin = 20;  // columns 21-40
constexpr std::size_t kFieldWidth = 20;
constexpr std::size_t kRadomeBegin = 16;  // column 37 within the field
constexpr std::size_t kRadomeWidth = 4;

// Longer text comes back whole, not cut, so callers limit the length first.
std::string Pad(std::string_view s, std::size_t width) {
    std::string out(s);
    if (out.size() < width) out.resize(width, ' ');
    return out;
}

// The words are views into s, whose characters must outlive them; CheckAntenna also relies on this
// to work out a word's column from its address. Trimming on each round keeps runs of blanks from
// giving empty words.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    while (!(s = Trim(s)).empty()) {
        const std::size_t blank = s.find(' ');
        words.push_back(s.substr(0, blank));
        if (blank == std::string_view::npos) break;
        s.remove_prefix(blank);
    }
    return words;
}

std::string Q(std::string_view s) { return "'" + std::string(s) + "'"; }

}  // namespace

AntennaCheck CheckAntenna(std::string_view field, const AntennaCodes& codes) {
    AntennaCheck c;
    const std::string padded = Pad(field.substr(0, kFieldWidth), kFieldWidth);
    const std::string_view f = padded;
    const std::string_view antennaPart = f.substr(0, kRadomeBegin);
    const std::string_view radomePart = f.substr(kRadomeBegin, kRadomeWidth);
    const std::vector<std::string_view> words = Words(f);
    // By the columns: the antenna code in 21-36, the radome in 37-40. A
    // radome out of its columns is told apart only when it is a known code:
    // after the antenna code with too few blanks, or glued to it; any other
    // text in columns 21-36 is the antenna type as a whole ("ITT 3750323-1").
    std::string misplaced;
    if (f[kRadomeBegin - 1] == ' ' && radomePart.find(' ') == std::string_view::npos) {
        c.type = std::string(Trim(antennaPart));
        c.radome = std::string(radomePart);
    } else if (words.size() == 2 && codes.radomes.count(std::string(words[1])) != 0) {
        c.type = std::string(words[0]);
        c.radome = std::string(words[1]);
        const std::size_t column = static_cast<std::size_t>(words[1].data() - f.data()) + kFieldBegin + 1;
        misplaced = "the radome " + Q(c.radome) + " starts in column " + std::to_string(column) + ", not 37";
    } else if (words.size() == 1 && codes.antennas.count(std::string(words[0])) == 0 &&
               words[0].size() > kRadomeWidth &&
               codes.antennas.count(std::string(words[0].substr(0, words[0].size() - kRadomeWidth))) != 0 &&
               codes.radomes.count(std::string(words[0].substr(words[0].size() - kRadomeWidth))) != 0) {
        c.type = std::string(words[0].substr(0, words[0].size() - kRadomeWidth));
        c.radome = std::string(words[0].substr(words[0].size() - kRadomeWidth));
        misplaced = "the radome " + Q(c.radome) + " is glued to the antenna code";
    } else {
        c.type = std::string(Trim(antennaPart));
        c.radome = std::string(Trim(radomePart));
    }
    const bool antennaKnown = codes.antennas.count(c.type) != 0;
    const bool radomeKnown = codes.radomes.count(c.radome) != 0;
    if (c.type.empty())
        c.findings.push_back("the antenna type is blank");
    else if (!antennaKnown)
        c.findings.push_back("antenna " + Q(c.type) + " is not an IGS antenna code");
    else if (f[0] == ' ')
        c.findings.push_back("the antenna code does not start in column 21");
    if (c.radome.empty())
        c.findings.push_back("the radome is blank (IGS writes NONE for no radome)");
    else if (!radomeKnown)
        c.findings.push_back("radome " + Q(c.radome) + " is not an IGS radome code");
    if (!misplaced.empty()) c.findings.push_back(misplaced);
    c.standard = c.findings.empty();
    if (!misplaced.empty() && antennaKnown && radomeKnown && c.type.size() < kRadomeBegin)
        c.mended = Pad(c.type, kRadomeBegin) + c.radome;
    return c;
}

MendResult MendHeader(std::string_view plain, const MendRequest& request) {
    MendResult result;
    struct Change {
        std::size_t at;  // where the field starts in plain
        std::string field;
    };
    std::vector<Change> changes;
    // Set at the first line of each label even when it needs no change, so later ones stay as they
    // are.
    bool receiverSeen = false, antennaSeen = false;
    std::size_t begin = 0;
    for (int number = 1; begin < plain.size(); ++number) {
        std::size_t end = plain.find('\n', begin);
        const std::size_t next = end == std::string_view::npos ? plain.size() : end + 1;
        if (end == std::string_view::npos) end = plain.size();
        std::string_view line = plain.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view label = HeaderLabel(line);
        if (label == "END OF HEADER") break;
        // A line over 60 characters holds the whole 20-column field.
        const std::string_view field = line.size() > 60 ? line.substr(kFieldBegin, kFieldWidth) : std::string_view();
        std::string now;
        if (label == "REC # / TYPE / VERS" && !receiverSeen) {
            receiverSeen = true;
            // A name that is too long leaves the line alone rather than being cut.
            if (!request.receiverName.empty() && request.receiverName.size() <= kFieldWidth)
                now = Pad(request.receiverName, kFieldWidth);
        } else if (label == "ANT # / TYPE" && !antennaSeen) {
            antennaSeen = true;
            if (request.codes != nullptr) now = CheckAntenna(field, *request.codes).mended;
        }
        if (!now.empty() && now != field) {
            result.edits.push_back({std::string(label), number, std::string(TrimRight(field)),
                                    std::string(TrimRight(now))});
            // For a line starting at byte 81 the field starts at byte 101.
            changes.push_back({begin + kFieldBegin, now});
        }
        begin = next;
    }
    if (!changes.empty()) {
        result.bytes.assign(plain);
        for (const Change& c : changes) result.bytes.replace(c.at, kFieldWidth, c.field);
    }
    return result;
}

}  // namespace qelvan
