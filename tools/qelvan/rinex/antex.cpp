// An ANTEX file is read in pieces, as it comes out of its decompression,
// keeping only the "TYPE / SERIAL NO" line of each antenna: the calibration
// values between them are skipped without being split into lines.
#include "rinex/antex.h"

#include "rinex/header_input.h"
#include "text.h"

#include <cstdint>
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
    return s.size() == 3 && s[0] != '\0' && std::strchr("GRECJSI", s[0]) != nullptr && s[1] >= '0' && s[1] <= '9' &&
           s[2] >= '0' && s[2] <= '9';
}

std::string List(const std::set<std::string>& items) {
    std::string text;
    for (const std::string& i : items) text += (text.empty() ? "" : ", ") + i;
    return text;
}

// The start of the line that holds at: the byte after the last '\n'
// before it, or begin. Eight bytes at a time: lines are 80 columns and
// more, and a byte at a time would cost more than finding the 'E's.
const char* LineStart(const char* begin, const char* at) {
    while (at - begin >= 8) {
        std::uint64_t word;
        std::memcpy(&word, at - 8, 8);
        const std::uint64_t x = word ^ 0x0A0A0A0A0A0A0A0Aull;  // a zero byte where a '\n' was
        if (((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0) break;
        at -= 8;
    }
    while (at > begin && at[-1] != '\n') --at;
    return at;
}

// Follows the file's structure: the version line, the header, and each
// antenna from START to END, its first line its type. The header and the
// line after START are read line by line; elsewhere only lines with an 'E'
// can hold a label that matters (START OF ANTENNA, END OF ANTENNA, TYPE /
// SERIAL NO), and the calibration values between them never hold one, so
// the search jumps from one 'E' to the next.
template <class OnType>
class Scanner {
public:
    Scanner(const std::string& path, std::string* error, OnType onType)
        : path_(path), error_(error), onType_(std::move(onType)) {}

    // The complete lines [p, end); false once an error is set.
    bool Lines(const char* p, const char* const end) {
        while (p < end) {
            const char* from = p;
            if (state_ == State::kOutside || state_ == State::kInside) {
                from = static_cast<const char*>(std::memchr(p, 'E', static_cast<std::size_t>(end - p)));
                if (from == nullptr) return true;
                from = LineStart(p, from);
            }
            const char* nl = static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
            const char* const lineEnd = nl ? nl : end;
            if (!Line(std::string_view(from, static_cast<std::size_t>(lineEnd - from)))) return false;
            p = nl ? nl + 1 : end;
        }
        return true;
    }

    bool End() {
        switch (state_) {
        case State::kVersion:
            return Fail("the file is empty, not ANTEX");
        case State::kHeader:
            return Fail("no END OF HEADER line");
        case State::kType:
        case State::kInside:
            return Fail("the file ends inside " + Antenna() + ": it is cut short");
        case State::kOutside:
            break;
        }
        return true;
    }

private:
    enum class State { kVersion, kHeader, kOutside, kType, kInside };

    bool Line(std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (state_ == State::kVersion) return Version(line);
        const std::string_view label = Label(line);
        switch (state_) {
        case State::kVersion:
        case State::kHeader:
            if (label == "END OF HEADER") state_ = State::kOutside;
            return true;
        case State::kOutside:
            if (label == "START OF ANTENNA") {
                state_ = State::kType;
                ++antennas_;
                type_.clear();
            } else if (label == "END OF ANTENNA" || label == "TYPE / SERIAL NO") {
                return Fail(std::string(label) +
                            (antennas_ == 0 ? " before the first antenna" : " after " + Antenna()) +
                            ", outside any antenna");
            }
            return true;
        case State::kType:
            if (label != "TYPE / SERIAL NO")
                return Fail("the line after START OF ANTENNA of " + Antenna() + " is not TYPE / SERIAL NO");
            type_ = std::string(Columns(line, 0, kTypeWidth));
            onType_(line);
            state_ = State::kInside;
            return true;
        case State::kInside:
            return Inside(label);
        }
        return true;
    }

    bool Inside(std::string_view label) {
        if (label == "END OF ANTENNA") {
            state_ = State::kOutside;
        } else if (label == "START OF ANTENNA") {
            return Fail(Antenna() + " has no END OF ANTENNA before the next START OF ANTENNA");
        } else if (label == "TYPE / SERIAL NO") {
            return Fail(Antenna() + " has a second TYPE / SERIAL NO line");
        }
        return true;
    }

    bool Version(std::string_view line) {
        if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.remove_prefix(3);
        if (Label(line) != "ANTEX VERSION / SYST")
            return Fail("not an ANTEX file (the first line is no ANTEX VERSION / SYST line)");
        const std::string version(Columns(line, 0, 8));
        char* end = nullptr;
        const double v = std::strtod(version.c_str(), &end);
        if (version.empty() || *end != '\0' || v < 1.0 || v >= 2.0)
            return Fail("ANTEX version " + Quoted(version) + " is not read here (1.x is, as 1.4 of igs20.atx)");
        state_ = State::kHeader;
        return true;
    }

    // "antenna 12 ('LEIAR25.R4      LEIT')", counted from 1 in file order.
    std::string Antenna() const {
        return "antenna " + std::to_string(antennas_) + (type_.empty() ? std::string() : " (" + Quoted(type_) + ")");
    }

    bool Fail(const std::string& why) {
        *error_ = "--atx " + path_ + ": " + why;
        return false;
    }

    std::string path_;
    std::string* error_;
    OnType onType_;
    State state_ = State::kVersion;
    std::size_t antennas_ = 0;
    std::string type_;  // of the last antenna
};

}  // namespace

const char* CalibrationName(Calibration c) {
    switch (c) {
    case Calibration::kExact:
        return "exact";
    case Calibration::kRadomeNone:
        return "radome NONE";
    case Calibration::kNone:
        break;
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
    Scanner scan(path, error, [this](std::string_view line) { Entry(line.data(), line.size()); });
    // Pieces that stay in cache while they are searched.
    constexpr std::size_t kPiece = 256 << 10;
    // No ANTEX line comes near this; bytes without a line end past it are
    // not held (a device, a decompression bomb).
    constexpr std::size_t kMostLine = 4 * kPiece;
    std::vector<char> buffer(kPiece);
    std::size_t kept = 0;  // bytes of a line begun in the last piece
    for (;;) {
        if (kept == buffer.size()) {  // a line longer than a piece
            if (kept >= kMostLine) {
                *error = "--atx " + path + ": a line longer than " + std::to_string(kMostLine >> 20) + " MB: not ANTEX";
                return false;
            }
            buffer.resize(buffer.size() * 2);
        }
        const long got = source.Read(buffer.data() + kept, buffer.size() - kept);
        if (got < 0) {
            *error = "--atx " + path + ": " + source.Error();
            return false;
        }
        const char* const begin = buffer.data();
        const std::size_t size = kept + static_cast<std::size_t>(got);
        if (got == 0) return scan.Lines(begin, begin + size) && scan.End();
        // The complete lines now; the rest waits for the next piece.
        std::size_t complete = size;
        while (complete > 0 && begin[complete - 1] != '\n') --complete;
        if (complete > 0 && !scan.Lines(begin, begin + complete)) return false;
        kept = size - complete;
        std::memmove(buffer.data(), begin + complete, kept);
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

std::string AntexTable::Summary(const std::string& path) const {
    return "ANTEX " + path + ": " + std::to_string(TypeMeans()) + " type-mean calibrations of receiver antennas (" +
           std::to_string(individuals_) + " individual ones, not used; " + std::to_string(satellites_) +
           " satellite antennas)";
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
