// An ANTEX file is read line by line in pieces, as it comes out of its
// decompression, keeping only the "TYPE / SERIAL NO" line of each antenna:
// the calibration data between them is skipped without being parsed.
#include "rinex/antex.h"

#include "rinex/header_input.h"
#include "text.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace qelvan {

namespace {

constexpr std::size_t kLabelColumn = 60;  // labels are in columns 61-80
constexpr std::size_t kAntennaWidth = 16, kRadomeWidth = 4, kTypeWidth = 20, kSerialEnd = 40, kSatelliteEnd = 60;
constexpr char kNone[] = "NONE";

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string_view Columns(std::string_view line, std::size_t from, std::size_t to) {
    if (from >= line.size()) return {};
    return Trim(line.substr(from, to - from));
}

// The line's label, or empty when the line is too short to hold one.
std::string_view Label(std::string_view line) {
    return line.size() > kLabelColumn ? Trim(line.substr(kLabelColumn)) : std::string_view();
}

std::string Key(std::string_view antenna, std::string_view radome) {
    std::string key(antenna);
    key += ' ';
    key += radome.empty() ? std::string_view(kNone) : radome;
    return key;
}

// "G01": a satellite's code in the serial number's place.
bool IsSatelliteCode(std::string_view s) {
    return s.size() == 3 && std::strchr("GRECJSI", s[0]) != nullptr && s[1] >= '0' && s[1] <= '9' && s[2] >= '0' &&
           s[2] <= '9';
}

std::string List(const std::set<std::string>& items) {
    std::string text;
    for (const std::string& i : items) text += (text.empty() ? "" : ", ") + i;
    return text;
}

// Follows the file's structure: the version line, the header, and each
// antenna from START to END, its first line its type.
class Parser {
public:
    Parser(const std::string& path, std::string* error) : path_(path), error_(error) {}

    // False once an error is set.
    template <class OnType>
    bool Line(std::string_view line, OnType&& onType) {
        ++number_;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (number_ == 1) return Version(line);
        // Pattern lines are longer than 60 columns too, but only labels
        // start with these letters in column 61.
        if (line.size() <= kLabelColumn || std::strchr("ESTA", line[kLabelColumn]) == nullptr) {
            if (state_ == State::kType) return Fail("the line after START OF ANTENNA (line " + std::to_string(start_) +
                                                    ") is not TYPE / SERIAL NO");
            return true;
        }
        const std::string_view label = Label(line);
        switch (state_) {
        case State::kHeader:
            if (label == "END OF HEADER") state_ = State::kOutside;
            return true;
        case State::kOutside:
            if (label == "START OF ANTENNA") {
                state_ = State::kType;
                start_ = number_;
                ++antennas_;
            } else if (label == "END OF ANTENNA" || label == "TYPE / SERIAL NO") {
                return Fail(std::string(label) + " outside an antenna");
            }
            return true;
        case State::kType:
            if (label != "TYPE / SERIAL NO")
                return Fail("the line after START OF ANTENNA (line " + std::to_string(start_) +
                            ") is not TYPE / SERIAL NO");
            onType(line);
            state_ = State::kInside;
            return true;
        case State::kInside:
            if (label == "END OF ANTENNA") {
                state_ = State::kOutside;
            } else if (label == "START OF ANTENNA" || label == "TYPE / SERIAL NO") {
                return Fail(std::string(label) + " inside the antenna that starts on line " + std::to_string(start_) +
                            " (no END OF ANTENNA before it)");
            }
            return true;
        }
        return true;
    }

    bool End() {
        if (number_ == 0) return Fail("the file is empty, not ANTEX", false);
        if (state_ == State::kHeader) return Fail("no END OF HEADER line", false);
        if (state_ != State::kOutside)
            return Fail("the file ends inside the antenna that starts on line " + std::to_string(start_) +
                            ": it is cut short",
                        false);
        if (antennas_ == 0) return Fail("no antenna in the file", false);
        return true;
    }

private:
    enum class State { kHeader, kOutside, kType, kInside };

    bool Version(std::string_view line) {
        if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.remove_prefix(3);
        if (Label(line) != "ANTEX VERSION / SYST")
            return Fail("not an ANTEX file (the first line is no ANTEX VERSION / SYST line)");
        const std::string version(Columns(line, 0, 8));
        char* end = nullptr;
        const double v = std::strtod(version.c_str(), &end);
        if (version.empty() || *end != '\0' || v < 1.0 || v >= 2.0)
            return Fail("ANTEX version " + Quoted(version) + " is not read here (1.x is, as 1.4 of igs20.atx)");
        return true;
    }

    bool Fail(const std::string& why, bool atLine = true) {
        *error_ = "--atx " + path_ + ": " + (atLine ? "line " + std::to_string(number_) + ": " : std::string()) + why;
        return false;
    }

    std::string path_;
    std::string* error_;
    State state_ = State::kHeader;
    std::size_t number_ = 0, start_ = 0, antennas_ = 0;
};

}  // namespace

const char* CalibrationName(Calibration c) {
    switch (c) {
    case Calibration::kExact: return "exact";
    case Calibration::kRadomeNone: return "radome NONE";
    case Calibration::kNone: break;
    }
    return "none";
}

bool AntexTable::Load(const std::string& path, std::string* error) {
    std::string why;
    std::unique_ptr<ByteSource> source = OpenDecompressed(path, &why);
    if (!source) {
        *error = "--atx " + path + ": " + why;
        return false;
    }
    return Read(*source, path, error);
}

bool AntexTable::Read(ByteSource& source, const std::string& path, std::string* error) {
    *this = AntexTable();
    Parser parser(path, error);
    const auto onType = [this](std::string_view line) { Entry(line.data(), line.size()); };
    // Pieces of a megabyte: the lines are scanned while the piece is in cache.
    constexpr std::size_t kPiece = 1 << 20;
    std::vector<char> buffer(kPiece);
    std::size_t kept = 0;  // bytes of a line begun in the last piece
    for (;;) {
        if (kept == buffer.size()) buffer.resize(buffer.size() * 2);  // a line longer than a piece
        const long got = source.Read(buffer.data() + kept, buffer.size() - kept);
        if (got < 0) {
            *error = "--atx " + path + ": " + source.Error();
            return false;
        }
        const std::size_t size = kept + static_cast<std::size_t>(got);
        const char* p = buffer.data();
        const char* const end = p + size;
        if (got == 0) {
            if (p != end && !parser.Line(std::string_view(p, size), onType)) return false;
            return parser.End();
        }
        for (const char* nl; (nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));
             p = nl + 1)
            if (!parser.Line(std::string_view(p, static_cast<std::size_t>(nl - p)), onType)) return false;
        kept = static_cast<std::size_t>(end - p);
        std::memmove(buffer.data(), p, kept);
    }
}

void AntexTable::Entry(const char* data, std::size_t size) {
    const std::string_view line(data, size);
    const std::string_view serial = Columns(line, kTypeWidth, kSerialEnd);
    if (!Columns(line, kSerialEnd, kSatelliteEnd).empty() || IsSatelliteCode(serial)) {
        ++satellites_;
        return;
    }
    const std::string_view antenna = Columns(line, 0, kAntennaWidth);
    const std::string_view radome = Columns(line, kAntennaWidth, kAntennaWidth + kRadomeWidth);
    const std::string key = Key(antenna, radome);
    if (!serial.empty()) {
        ++individuals_;
        serials_[key].insert(std::string(serial));
        return;
    }
    typeMean_.insert(key);
    radomes_[std::string(antenna)].insert(radome.empty() ? std::string(kNone) : std::string(radome));
}

CalibrationCheck AntexTable::Check(const std::string& antennaText, const std::string& radomeText) const {
    CalibrationCheck c;
    const std::string antenna(Trim(antennaText));
    const std::string_view radome = Trim(radomeText);
    c.blankRadome = radome.empty();
    c.radome = c.blankRadome ? kNone : std::string(radome);
    const std::string said = c.blankRadome ? "the blank radome is read as NONE" : std::string();
    const std::string pair = Quoted(antenna) + " with radome " + c.radome;
    if (typeMean_.count(Key(antenna, c.radome))) {
        c.result = Calibration::kExact;
        c.message = said;
        return c;
    }
    if (c.radome != kNone && typeMean_.count(Key(antenna, kNone))) {
        c.result = Calibration::kRadomeNone;
        c.message = "no calibration of " + pair + " in the ANTEX: engines fall back to " + Quoted(antenna) +
                    " with NONE, and heights may be off by centimetres";
        return c;
    }
    c.result = Calibration::kNone;
    c.message = "no calibration of " + pair + (c.radome != kNone ? " nor with NONE" : "") + " in the ANTEX";
    if (!said.empty()) c.message += " (" + said + ")";
    if (auto it = radomes_.find(antenna); it != radomes_.end())
        c.message += "; it is calibrated with " + List(it->second);
    if (auto it = serials_.find(Key(antenna, c.radome)); it != serials_.end())
        c.message += "; only individual calibrations (serial number " + List(it->second) + ") are listed";
    return c;
}

}  // namespace qelvan
