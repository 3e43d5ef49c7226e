/*
 * Turns the start of a byte stream into a RinexHeader and tells observation files by their names.
 * ReadRinexHeader cuts the source's bytes into lines and hands them one by one to a Parser, which
 * checks the version lines first and then picks fields by the label in columns 61-80. Parser::Line
 * returns false both when the header is complete and when it is refused, so the caller goes to
 * Finish either way, and h_.ok and h_.error tell the two apart. Warnings collect beside the fields
 * and do not stop the reading by themselves.
 */
#include "rinex/rinex_header.h"

#include "base/ascii.h"
#include "text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

namespace qelvan {
namespace {

constexpr std::size_t kLabelColumn = 60;  // labels are columns 61-80
constexpr std::size_t kChunk = 8192;

// Columns [from, from + width) of a line, blanks where the line is short.
std::string_view Columns(std::string_view line, std::size_t from, std::size_t width) {
    // substr throws when its start lies past the end, so a short line has to be caught first; a
    // width that runs past the end is merely cut.
    if (line.size() <= from) return {};
    return line.substr(from, width);
}


// An integer field of a fixed-width record; nullopt when it is not one.
std::optional<int> IntField(std::string_view field) {
    field = Trim(field);
    // Nine digits at most keep v within int: 999999999 fits, while ten digits could overflow. A
    // sign or a blank between digits fails in the loop below.
    if (field.empty() || field.size() > 9) return std::nullopt;
    int v = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// TIME OF FIRST OBS: year, month, day, hour, minute in 5I6, seconds in F13.7.
std::optional<RinexEpoch> ReadEpoch(std::string_view line) {
    std::optional<int> parts[5];
    for (std::size_t i = 0; i < 5; ++i) {
        parts[i] = IntField(Columns(line, i * 6, 6));
        if (!parts[i]) return std::nullopt;
    }
    // The whole seconds; the fraction is not kept.
    std::string_view seconds = Trim(Columns(line, 30, 13));
    const std::size_t dot = seconds.find('.');
    // "30.0000000" becomes "30" and reads as 30. The digits after the dot are checked before they
    // are dropped, so "30.0x" is refused rather than read as 30.
    if (dot != std::string_view::npos) {
        if (seconds.substr(dot + 1).find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        seconds = seconds.substr(0, dot);
    }
    // A field such as ".5" has a dot but nothing before it, which counts as 0 seconds. A blank
    // field has no dot, goes to IntField and fails.
    const std::optional<int> whole =
        seconds.empty() && dot != std::string_view::npos ? std::optional<int>(0) : IntField(seconds);
    if (!whole) return std::nullopt;
    return RinexEpoch{*parts[0], *parts[1], *parts[2], *parts[3], *parts[4], *whole};
}

std::string At(int line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

const char* FileKind(char type) {
    switch (type) {
    case 'N': return "a navigation file";
    case 'G': return "a GLONASS navigation file";
    case 'H': return "a geostationary navigation file";
    case 'L': return "a Galileo navigation file";
    case 'M': return "a meteorological file";
    case 'C': return "a clock file";
    default: return nullptr;
    }
}

constexpr const char* kReadLabels[] = {"RINEX VERSION / TYPE", "MARKER NAME", "REC # / TYPE / VERS",
                                       "ANT # / TYPE", "END OF HEADER"};

// The warning for one line, or "": longer than 80 columns, or a label read
// here ending the line outside columns 61-80.
std::string LineWarning(std::string_view line, std::string_view label, int number, const char** shifted) {
    *shifted = nullptr;
    const std::string_view text = TrimRight(line);
    for (const char* l : kReadLabels) {
        // A label counts as shifted only if it ends the line and has a blank or the line's start
        // before it, so a longer word ending in the same letters does not match. The comparison
        // with label comes first, because a label in its right place ends the line too.
        const std::size_t n = std::strlen(l);
        if (label != l && text.size() >= n && text.substr(text.size() - n) == l &&
            (text.size() == n || text[text.size() - n - 1] == ' ')) {
            *shifted = l;
            break;
        }
    }
    std::string why;
    // Bytes are counted, trailing blanks included. A two-byte UTF-8 character in a line that looks
    // 80 columns wide makes it 81 bytes and pushes the label one byte right, hence the hint about
    // multi-byte characters.
    if (line.size() > 80) {
        const bool multiByte = std::any_of(line.begin(), line.end(),
                                           [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        why = std::to_string(line.size()) + " bytes, longer than the 80 columns of a header line" +
              (multiByte ? " (it holds a multi-byte character)" : "");
    }
    if (*shifted != nullptr) {
        // Columns count from 1. "REC # / TYPE / VERS" is 19 characters, so on a line whose text is
        // 80 bytes long it starts in column 80 - 19 + 1 = 62, one too far right.
        const std::size_t column = text.size() - std::strlen(*shifted) + 1;
        why += (why.empty() ? "the label '" : ", so its label '") + std::string(*shifted) + "' starts in column " +
               std::to_string(column) + ", not 61, and the line is not read";
    }
    return why.empty() ? why : At(number, why);
}

class Parser {
public:
    // Takes one line (without its line end); false when reading stops.
    bool Line(std::string_view line) {
        ++number_;
        if (number_ == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
        for (char c : line) {
            const auto u = static_cast<unsigned char>(c);
            // Tested apart from the other control bytes because the message can then say what to
            // write instead.
            if (c == '\t')
                return Fail(At(number_, "a tab: header fields sit in fixed columns, so a tab "
                                        "makes them unreadable; write blanks instead"));
            if (IsControlByte(u)) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "0x%02X", u);
                return Fail(expectVersion_ && number_ <= 3
                                ? "not a RINEX file (binary data in line " + std::to_string(number_) + ")"
                                : At(number_, std::string("a control byte ") + hex +
                                                  ": not a RINEX text header"));
            }
        }
        const std::string_view label = HeaderLabel(line);
        const char* shifted = nullptr;
        const std::string warning = LineWarning(line, label, number_, &shifted);
        if (!warning.empty()) {
            h_.warnings.push_back(warning);
            // Only the first misplaced receiver label is kept, and only while no proper receiver
            // line has been seen; a proper one further down clears it again.
            if (shifted != nullptr && std::strcmp(shifted, "REC # / TYPE / VERS") == 0 && !h_.hasReceiver &&
                h_.receiverMisplaced.empty())
                h_.receiverMisplaced = warning;
        }
        // Until the version line is accepted every line goes to VersionLine, so no field below is
        // filled from a file that turns out to be of another kind.
        if (expectVersion_) return VersionLine(line, label, shifted, warning);
        if (label == "END OF HEADER") {
            h_.ok = true;
            return false;
        }
        if (label == "MARKER NAME" && !markerSeen_) {
            markerSeen_ = true;
            h_.marker = std::string(Trim(Columns(line, 0, 60)));
        } else if (label == "REC # / TYPE / VERS" && h_.hasReceiver) {
            h_.warnings.push_back(At(number_, "a second REC # / TYPE / VERS line; the one on line " +
                                                  std::to_string(h_.receiverLine) + " is read"));
        } else if (label == "REC # / TYPE / VERS") {
            h_.hasReceiver = true;
            h_.receiverMisplaced.clear();
            h_.receiverLine = number_;
            h_.number = std::string(Trim(Columns(line, 0, 20)));
            // Unlike the number and the firmware, the type keeps its leading blanks, so that it
            // stays as the file writes it.
            h_.type = std::string(TrimRight(Columns(line, 20, 20)));
            h_.firmware = std::string(Trim(Columns(line, 40, 20)));
        } else if (label == "ANT # / TYPE" && !h_.hasAntenna) {
            h_.hasAntenna = true;
            h_.antennaNumber = std::string(Trim(Columns(line, 0, 20)));
            h_.antennaField = std::string(Columns(line, 20, 20));
            // Columns returns less than 20 characters for a short line; padding keeps the radome
            // at offsets 16-19 of the field.
            h_.antennaField.resize(20, ' ');
            h_.antennaType = std::string(Trim(Columns(line, 20, 16)));
            h_.antennaRadome = std::string(Trim(Columns(line, 36, 4)));
        } else if (label == "TIME OF FIRST OBS" && !h_.hasFirstObs) {
            // Set even when ReadEpoch gives nullopt, so a line that does not read can be told from
            // no line, and a later one does not replace it.
            h_.hasFirstObs = true;
            h_.firstObs = ReadEpoch(line);
        }
        return true;
    }

    // The input ended (or failed) before END OF HEADER.
    RinexHeader Finish(const std::string& readError) {
        // An error already set by Fail is kept. What remains is input that ran out, and the cases
        // run from the least read to the most: nothing, no version line, no END OF HEADER.
        if (!h_.ok && h_.error.empty()) {
            if (!readError.empty())
                h_.error = number_ == 0 ? readError : readError + " (after line " + std::to_string(number_) + ")";
            else if (number_ == 0)
                h_.error = "the file is empty";
            else if (expectVersion_)
                h_.error = "not a RINEX file (no RINEX VERSION / TYPE line)";
            else
                h_.error = "the header is cut short: the file ends after line " +
                           std::to_string(number_) + " without END OF HEADER";
        }
        return h_;
    }

    bool Stop(const std::string& why) { return Fail(why); }
    int number() const { return number_; }

private:
    bool Fail(const std::string& message) {
        h_.error = message;
        return false;
    }

    // shifted and warning: the label found out of its columns on this line,
    // and what LineWarning says of it.
    bool VersionLine(std::string_view line, std::string_view label, const char* shifted, const std::string& warning) {
        if (number_ == 1 && label == "CRINEX VERS   / TYPE") {
            h_.compact = true;
            return true;
        }
        if (h_.compact && number_ == 2) {
            if (label != "CRINEX PROG / DATE")
                return Fail(At(2, "a compact RINEX file needs CRINEX PROG / DATE here"));
            return true;
        }
        // A version label that is present but out of its columns gets the warning's text as the
        // error, which names the column, instead of the claim that this is no RINEX file.
        if (label != "RINEX VERSION / TYPE" && shifted != nullptr && std::strcmp(shifted, "RINEX VERSION / TYPE") == 0)
            return Fail(warning);
        if (label != "RINEX VERSION / TYPE")
            return Fail(h_.compact ? At(number_, "no RINEX VERSION / TYPE line after the CRINEX lines")
                                   : "not a RINEX file (the first line is no RINEX VERSION / TYPE line)");
        expectVersion_ = false;
        h_.version = std::string(Trim(Columns(line, 0, 9)));
        // The field is trimmed first, so "     3.04" gives '3'. An empty field gives '\0', which
        // fails the test below like any unknown version.
        const char major = h_.version.empty() ? '\0' : h_.version[0];
        if (major != '2' && major != '3' && major != '4')
            return Fail("RINEX version '" + h_.version + "' is not one that is read here (2, 3 and 4 are)");
        const std::string_view type = Columns(line, 20, 1);
        const char t = type.empty() ? ' ' : type[0];
        if (t != 'O') {
            const char* kind = FileKind(t);
            return Fail(std::string(kind ? kind : "not an observation file") + " (file type '" + t +
                        "' in RINEX VERSION / TYPE); only observation files name a receiver");
        }
        return true;
    }

    RinexHeader h_;
    int number_ = 0;
    bool expectVersion_ = true;
    bool markerSeen_ = false;
};

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = qel::FoldAscii(c);
    return s;
}

}  // namespace

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string_view Trim(std::string_view s) {
    s = TrimRight(s);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

std::string_view HeaderLabel(std::string_view line) {
    return line.size() <= kLabelColumn ? std::string_view() : TrimRight(line.substr(kLabelColumn, 20));
}

bool IsObservationFileName(const std::string& fileName) {
    std::string name = Lower(fileName);
    // At most one compression suffix is removed: "abcd0010.24o.gz" leaves "abcd0010.24o", whose
    // extension "24o" is two digits and an 'o'. The name is already in lower case, so ".Z" matches
    // ".z".
    for (const char* suffix : {".gz", ".z", ".bz2", ".zst"})
        if (EndsWith(name, suffix)) {
            name.resize(name.size() - std::strlen(suffix));
            break;
        }
    const std::size_t dot = name.rfind('.');
    // A name that is nothing but an extension, such as ".rnx", does not count.
    if (dot == std::string::npos || dot == 0) return false;
    const std::string ext = name.substr(dot + 1);
    if (ext == "rnx" || ext == "crx" || ext == "obs") return true;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return ext.size() == 3 && digit(ext[0]) && digit(ext[1]) && (ext[2] == 'o' || ext[2] == 'd');
}

bool HasUnreadCompression(const std::string& fileName) {
    static const char* const kUnread[] = {".xz", ".lzma", ".lz", ".lz4", ".zip", ".7z", ".rar", ".br"};
    const std::string name = Lower(fileName);
    // The suffix alone is not enough: "abcd0010.24o.xz" is reported, "notes.xz" is not, because
    // what is left must itself be an observation file's name.
    for (const char* suffix : kUnread)
        if (EndsWith(name, suffix) && IsObservationFileName(name.substr(0, name.size() - std::strlen(suffix))))
            return true;
    return false;
}

RinexHeader ReadRinexHeader(ByteSource& source) {
    Parser parser;
    std::string pending;  // the part of a line read so far
    char buffer[kChunk];
    std::size_t total = 0;
    for (;;) {
        const long n = source.Read(buffer, sizeof buffer);
        if (n < 0) return parser.Finish(source.Error());
        if (n == 0) break;
        std::string_view chunk(buffer, static_cast<std::size_t>(n));
        total += chunk.size();
        while (!chunk.empty()) {
            const std::size_t end = chunk.find('\n');
            if (end == std::string_view::npos) {
                // The chunk ended inside a line; its start waits here for the next read, since
                // buffer will be overwritten.
                pending.append(chunk);
                break;
            }
            std::string_view line = chunk.substr(0, end);
            chunk.remove_prefix(end + 1);
            if (!pending.empty()) {
                pending.append(line);
                line = pending;
            }
            // Done after the pieces are joined, so a CR and LF that fall into different chunks are
            // still taken as one line end.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            const bool more = parser.Line(line);
            // Only now may pending be emptied, because line can be a view into it. The parser
            // keeps its own copies of the fields.
            pending.clear();
            if (!more) return parser.Finish("");
            if (parser.number() >= kMaxHeaderLines) {
                parser.Stop("no END OF HEADER in the first " + std::to_string(kMaxHeaderLines) + " lines");
                return parser.Finish("");
            }
        }
        // The line limit cannot catch input without any LF, which would grow pending on and on;
        // this bound does. It is tested between reads, after the complete lines of the chunk, so a
        // header that ends in the last chunk still counts.
        if (total >= kMaxHeaderBytes) {
            parser.Stop("no END OF HEADER in the first 1 MB");
            return parser.Finish("");
        }
    }
    // The last line may lack its LF. It is parsed like the others, so a file that ends right after
    // END OF HEADER is complete.
    if (!pending.empty()) {
        std::string_view line = pending;
        if (line.back() == '\r') line.remove_suffix(1);
        if (!parser.Line(line)) return parser.Finish("");
    }
    return parser.Finish("");
}

}  // namespace qelvan
