// Portable private-profile reader: the header states the contract, and
// tests/reader/README.md lists case by case what the system functions do,
// which this file follows, with the table rows that prove each case.
#include "ini/profile_reader.h"

#include "base/ascii.h"
#include "base/open_table.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include <sys/stat.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qel {
namespace {

// Sections with at most this many entries are searched by a plain scan,
// which beats hashing at the sizes a catalogue uses; larger ones get a table.
constexpr std::size_t kScanLimit = 64;

// A file loaded for reads only has its entries counted only in sections of
// more than this many bytes, the only ones that can get a table; a smaller
// section is scanned whatever its number of entries (a few microseconds).
constexpr std::size_t kCountBytes = 4096;

// Integer reads go through a string read of this size, so only the first
// 29 characters of a value count.
constexpr std::size_t kIntBufferSize = 30;

// Blanks are tab, LF, VT, FF, CR, space and ^Z, an old DOS end-of-file
// mark. The no-break space 0xA0 is not one. Works on bytes and on UTF-16
// code units alike.
template <class Unit>
inline bool IsBlank(Unit c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20;
}

// Returns s without blanks at either end.
inline std::string_view TrimBlanks(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && IsBlank(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string_view(s.data() + b, e - b);
}

// Positions of names in a list by ASCII-folded name, on the shared table.
// Only the first of several equal names is entered, because that is the one
// every lookup must find.
class NameIndex {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // nameAt(i) returns the i-th name of the list, for i < count;
    // first(i) is called for each i whose name no earlier one has.
    template <class NameAt>
    void Build(std::size_t count, const NameAt& nameAt) {
        Build(count, nameAt, [](std::size_t) {});
    }
    // The hashes are taken in list order and the table filled in the
    // order of its slots (OpenTable::InsertGrouped): a list of a catalogue's
    // sections takes a table larger than the cache.
    // hashes, when given, holds HashFolded of every name, taken while the
    // names were at hand.
    template <class NameAt, class First>
    void Build(std::size_t count, const NameAt& nameAt, const First& first,
               const std::uint32_t* hashes = nullptr) {
        table_.Reserve(count);
        std::vector<OpenTable::Pending> items(count), scratch;
        for (std::size_t i = 0; i < count; ++i)
            items[i] = {hashes ? hashes[i] : HashFolded(nameAt(i)), static_cast<std::uint32_t>(i)};
        table_.InsertGrouped(
            items, scratch,
            [&](std::uint32_t p, std::uint32_t q) { return EqualFolded(nameAt(p), nameAt(q)); },
            [&](std::uint32_t i) { first(i); });
    }

    // Position of the first name equal to name, or npos.
    template <class NameAt>
    std::size_t Find(std::string_view name, const NameAt& nameAt) const {
        const std::uint32_t at = table_.Find(
            HashFolded(name), [&](std::uint32_t q) { return EqualFolded(nameAt(q), name); });
        return at == OpenTable::kNone ? npos : at;
    }

private:
    OpenTable table_;
};

// ---- Encodings ---------------------------------------------------------------
//
// A UTF-16 file (mark FF FE or FE FF) is split on its code units; each unit
// is stored as its exact code page 1252 byte, or NUL when it has none, and
// string reads hand out the best-fit byte instead (README: Encodings).

// Code page 1252's characters in 0x80..0x9F that are not U+0080..U+009F,
// packed as (code unit << 8) | byte and sorted by code unit.
constexpr std::uint32_t kCp1252High[] = {
    0x01528C, 0x01539C, 0x01608A, 0x01619A, 0x01789F, 0x017D8E, 0x017E9E, 0x019283,
    0x02C688, 0x02DC98, 0x201396, 0x201497, 0x201891, 0x201992, 0x201A82, 0x201C93,
    0x201D94, 0x201E84, 0x202086, 0x202187, 0x202295, 0x202685, 0x203089, 0x20398B,
    0x203A9B, 0x20AC80, 0x212299,
};

// The best-fit replacements of WideCharToMultiByte for code page 1252 (no
// WC_NO_BEST_FIT_CHARS), as it answers for every code unit, without the
// exact characters above and the fullwidth forms U+FF01..U+FF5E, which map
// to ASCII by a fixed offset. Packed like kCp1252High. Any other unit that
// has no exact byte becomes '?'.
constexpr std::uint32_t kCp1252BestFit[] = {
    0x010041, 0x010161, 0x010241, 0x010361, 0x010441, 0x010561, 0x010643, 0x010763,
    0x010843, 0x010963, 0x010A43, 0x010B63, 0x010C43, 0x010D63, 0x010E44, 0x010F64,
    0x0110D0, 0x011164, 0x011245, 0x011365, 0x011445, 0x011565, 0x011645, 0x011765,
    0x011845, 0x011965, 0x011A45, 0x011B65, 0x011C47, 0x011D67, 0x011E47, 0x011F67,
    0x012047, 0x012167, 0x012247, 0x012367, 0x012448, 0x012568, 0x012648, 0x012768,
    0x012849, 0x012969, 0x012A49, 0x012B69, 0x012C49, 0x012D69, 0x012E49, 0x012F69,
    0x013049, 0x013169, 0x01344A, 0x01356A, 0x01364B, 0x01376B, 0x01394C, 0x013A6C,
    0x013B4C, 0x013C6C, 0x013D4C, 0x013E6C, 0x01414C, 0x01426C, 0x01434E, 0x01446E,
    0x01454E, 0x01466E, 0x01474E, 0x01486E, 0x014C4F, 0x014D6F, 0x014E4F, 0x014F6F,
    0x01504F, 0x01516F, 0x015452, 0x015572, 0x015652, 0x015772, 0x015852, 0x015972,
    0x015A53, 0x015B73, 0x015C53, 0x015D73, 0x015E53, 0x015F73, 0x016254, 0x016374,
    0x016454, 0x016574, 0x016654, 0x016774, 0x016855, 0x016975, 0x016A55, 0x016B75,
    0x016C55, 0x016D75, 0x016E55, 0x016F75, 0x017055, 0x017175, 0x017255, 0x017375,
    0x017457, 0x017577, 0x017659, 0x017779, 0x01795A, 0x017A7A, 0x017B5A, 0x017C7A,
    0x018062, 0x0189D0, 0x019183, 0x019749, 0x019A6C, 0x019F4F, 0x01A04F, 0x01A16F,
    0x01AB74, 0x01AE54, 0x01AF55, 0x01B075, 0x01B67A, 0x01C07C, 0x01C321, 0x01CD41,
    0x01CE61, 0x01CF49, 0x01D069, 0x01D14F, 0x01D26F, 0x01D355, 0x01D475, 0x01D555,
    0x01D675, 0x01D755, 0x01D875, 0x01D955, 0x01DA75, 0x01DB55, 0x01DC75, 0x01DE41,
    0x01DF61, 0x01E447, 0x01E567, 0x01E647, 0x01E767, 0x01E84B, 0x01E96B, 0x01EA4F,
    0x01EB6F, 0x01EC4F, 0x01ED6F, 0x01F06A, 0x026167, 0x02B927, 0x02BA22, 0x02BC27,
    0x02C45E, 0x02C827, 0x02C9AF, 0x02CAB4, 0x02CB60, 0x02CD5F, 0x02DAB0, 0x030060,
    0x0301B4, 0x03025E, 0x03037E, 0x0304AF, 0x0305AF, 0x0308A8, 0x030AB0, 0x030E22,
    0x0327B8, 0x03315F, 0x03325F, 0x037E3B, 0x039347, 0x039854, 0x03A353, 0x03A646,
    0x03A94F, 0x03B161, 0x03B2DF, 0x03B464, 0x03B565, 0x03BCB5, 0x03C070, 0x03C373,
    0x03C474, 0x03C666, 0x04BB68, 0x05893A, 0x066A25, 0x200020, 0x200120, 0x200220,
    0x200320, 0x200420, 0x200520, 0x200620, 0x20102D, 0x20112D, 0x20173D, 0x2024B7,
    0x203227, 0x203560, 0x20442F, 0x2070B0, 0x207434, 0x207535, 0x207636, 0x207737,
    0x207838, 0x207F6E, 0x208030, 0x208131, 0x208232, 0x208333, 0x208434, 0x208535,
    0x208636, 0x208737, 0x208838, 0x208939, 0x20A1A2, 0x20A4A3, 0x20A750, 0x210243,
    0x210745, 0x210A67, 0x210B48, 0x210C48, 0x210D48, 0x210E68, 0x211049, 0x211149,
    0x21124C, 0x21136C, 0x21154E, 0x211850, 0x211950, 0x211A51, 0x211B52, 0x211C52,
    0x211D52, 0x21245A, 0x21285A, 0x212A4B, 0x212BC5, 0x212C42, 0x212D43, 0x212E65,
    0x212F65, 0x213045, 0x213146, 0x21334D, 0x21346F, 0x2205D8, 0x22122D, 0x2213B1,
    0x22152F, 0x22165C, 0x22172A, 0x2218B0, 0x2219B7, 0x221A76, 0x221E38, 0x22237C,
    0x22296E, 0x22363A, 0x223C7E, 0x224898, 0x22613D, 0x22643D, 0x22653D, 0x226AAB,
    0x226BBB, 0x22C5B7, 0x2302A6, 0x23035E, 0x2310AC, 0x232028, 0x232129, 0x23293C,
    0x232A3E, 0x25002D, 0x2502A6, 0x250C2B, 0x25102B, 0x25142B, 0x25182B, 0x251C2B,
    0x2524A6, 0x252C2D, 0x25342D, 0x253C2B, 0x25502D, 0x2551A6, 0x25522B, 0x25532B,
    0x25542B, 0x25552B, 0x25562B, 0x25572B, 0x25582B, 0x25592B, 0x255A2B, 0x255B2B,
    0x255C2B, 0x255D2B, 0x255EA6, 0x255FA6, 0x2560A6, 0x2561A6, 0x2562A6, 0x2563A6,
    0x25642D, 0x25652D, 0x25662D, 0x25672D, 0x25682D, 0x25692D, 0x256A2B, 0x256B2B,
    0x256C2B, 0x2580AF, 0x25845F, 0x2588A6, 0x258CA6, 0x2590A6, 0x2591A6, 0x2592A6,
    0x2593A6, 0x25A0A6, 0x263CA4, 0x27587C, 0x300020, 0x30083C, 0x30093E, 0x300AAB,
    0x300BBB, 0x301A5B, 0x301B5D, 0x30FBB7,
};

// Looks up unit in a packed table; returns -1 when it is not there.
template <std::size_t N>
int LookUp(const std::uint32_t (&table)[N], std::uint16_t unit) {
    const std::uint32_t* it = std::lower_bound(
        table, table + N, static_cast<std::uint32_t>(unit) << 8);
    if (it == table + N || (*it >> 8) != unit) return -1;
    return static_cast<int>(*it & 0xFF);
}

// The byte that stands for unit in code page 1252, or -1 when there is none.
int ExactCp1252(std::uint16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
    // The five bytes that code page 1252 leaves undefined map to the C1
    // controls of the same value and back.
    if (unit == 0x81 || unit == 0x8D || unit == 0x8F || unit == 0x90 || unit == 0x9D)
        return unit;
    if (unit < 0x100) return -1;
    return LookUp(kCp1252High, unit);
}

unsigned char BestFitCp1252(std::uint16_t unit) {
    const int exact = ExactCp1252(unit);
    if (exact >= 0) return static_cast<unsigned char>(exact);
    if (unit >= 0xFF01 && unit <= 0xFF5E) return static_cast<unsigned char>(unit - 0xFEE0);
    const int fit = LookUp(kCp1252BestFit, unit);
    return fit >= 0 ? static_cast<unsigned char>(fit) : '?';
}

// The integer that the system's base-0 conversion makes of s[0, n): blanks
// and controls skipped, one sign, a lowercase 0x/0o/0b prefix, the digits
// that fit the base, wrapped modulo 2^32; a NUL stops it.
std::uint32_t ParseInteger(const char* s, std::size_t n) {
    std::size_t i = 0;
    while (i < n && s[i] != '\0' && static_cast<unsigned char>(s[i]) <= 0x20) ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    std::uint32_t base = 10;
    if (n - i >= 2 && s[i] == '0') {
        if (s[i + 1] == 'x') base = 16;
        else if (s[i + 1] == 'o') base = 8;
        else if (s[i + 1] == 'b') base = 2;
        if (base != 10) i += 2;
    }
    std::uint32_t total = 0;
    for (; i < n; ++i) {
        const char c = s[i];
        std::uint32_t digit;
        if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'Z') digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'z') digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else break;
        if (digit >= base) break;
        total = total * base + digit;
    }
    return negative ? 0u - total : total;
}

// Copies a value or a default into out (size >= 1 bytes) with the system's
// quote and cut rules (README: Quotes) and returns the number of characters
// before the terminator. The quote decision is taken on text; the
// characters come from shown, text's display form at the same positions.
inline std::size_t CopyText(std::string_view text, const char* shown, char* out, std::size_t size) {
    const bool quoted = text.size() >= 2 && (text[0] == '"' || text[0] == '\'') &&
                        text.back() == text[0];
    if (quoted) {
        text.remove_prefix(1);
        ++shown;
    }
    std::size_t n = std::min(text.size(), size - 1);
    if (quoted && size >= text.size() && n > 0) --n;
    if (n > 0) std::memcpy(out, shown, n);
    out[n] = '\0';
    return n;
}

// The default as the system function uses it (README: Defaults).
std::string_view EffectiveDefault(const char* def) {
    if (!def) return {};
    std::size_t n = std::strlen(def);
    while (n > 1 && def[n - 1] == ' ') --n;
    return std::string_view(def, n);
}

bool g_failNextRead = false;

// Entries report their line as an int; a line past INT_MAX reports INT_MAX.
int ReportedLine(std::size_t line) {
    return line > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(line);
}

// A file's bytes in one allocation that is not zero-filled first: the
// read overwrites it at once. Views into it last as long as it does.
class Bytes {
public:
    Bytes() = default;
    // Never a null buffer, so that an empty file's views have a place too.
    explicit Bytes(std::size_t size) : data_(new char[size ? size : 1]), size_(size) {}
    Bytes(Bytes&& other) noexcept : data_(std::move(other.data_)), size_(other.size_) {
        other.size_ = 0;
    }
    Bytes& operator=(Bytes&& other) noexcept {
        data_ = std::move(other.data_);
        size_ = other.size_;
        other.size_ = 0;
        return *this;
    }
    const char* data() const { return data_.get(); }
    char* data() { return data_.get(); }
    std::size_t size() const { return size_; }
    char operator[](std::size_t i) const { return data_[i]; }
    char& operator[](std::size_t i) { return data_[i]; }
    // Keeps the first size bytes (size <= size()), in a buffer of their own
    // when shrink and the buffer is over an eighth too large.
    void Resize(std::size_t size, bool shrink) {
        if (shrink && size_ > size + size / 8) {
            Bytes kept(size);
            if (size) std::memcpy(kept.data(), data(), size);
            *this = std::move(kept);
        }
        size_ = size;
    }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
};

// Reads the whole stream into bytes, expected to be about expected bytes
// long; false on a read error, which is how a directory opened with fopen
// shows itself on POSIX systems. The buffer is sized once for a file that
// does not grow meanwhile, so the file takes one allocation of its size.
bool ReadAll(std::FILE* f, std::size_t expected, Bytes& bytes) {
    std::size_t step = expected + 1;
    if (g_failNextRead) {
        g_failNextRead = false;
        throw std::bad_alloc();
    }
    Bytes buffer(step);
    std::size_t used = 0;
    for (;;) {
        const std::size_t got = std::fread(buffer.data() + used, 1, buffer.size() - used, f);
        used += got;
        if (used < buffer.size()) break;
        // The file grew since it was measured: room for more.
        step = std::max<std::size_t>(step, 64 * 1024);
        Bytes larger(buffer.size() + step);
        std::memcpy(larger.data(), buffer.data(), used);
        buffer = std::move(larger);
    }
    buffer.Resize(used, true);
    bytes = std::move(buffer);
    return !std::ferror(f);
}

// The first CR or LF in units[i, end), or end.
template <class Unit>
std::size_t LineEnd(const Unit* units, std::size_t i, std::size_t end) {
    while (i < end && units[i] != '\r' && units[i] != '\n') ++i;
    return i;
}

// The same for bytes, eight at a time: a byte of x is CR or LF exactly when
// that byte of x ^ CRs or of x ^ LFs is zero, which the usual
// "has a zero byte" test finds. The test may also flag a byte above the
// first zero one, never one below it, so in memory order (little-endian
// words) the lowest flag is the first CR or LF; elsewhere the exact place
// is found byte by byte.
// Where SSE2 is at hand (every x86 build), sixteen bytes are compared at
// once first, which halves the cost of a line of a catalogue.
inline std::size_t LineEnd(const unsigned char* units, std::size_t i, std::size_t end) {
#if defined(__SSE2__)
    const __m128i crs = _mm_set1_epi8('\r'), lfs = _mm_set1_epi8('\n');
    while (end - i >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const int flags = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, crs), _mm_cmpeq_epi8(x, lfs)));
        if (flags) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(flags)));
        i += 16;
    }
#endif
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    constexpr std::uint64_t kCrs = 0x0D0D0D0D0D0D0D0Du, kLfs = 0x0A0A0A0A0A0A0A0Au;
    while (end - i >= 8) {
        std::uint64_t x;
        std::memcpy(&x, units + i, 8);
        const std::uint64_t cr = x ^ kCrs, lf = x ^ kLfs;
        const std::uint64_t flags = (((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf)) & kHighs;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        if (flags) return i + static_cast<std::size_t>(__builtin_ctzll(flags)) / 8;
#else
        if (flags) break;
#endif
        i += 8;
    }
    while (i < end && units[i] != '\r' && units[i] != '\n') ++i;
    return i;
}

// The first '[' or NUL in units[i, end), or end: one pass over the file
// finds the headers and whether names and values need cutting at a NUL.
inline std::size_t HeaderMark(const unsigned char* units, std::size_t i, std::size_t end) {
#if defined(__SSE2__)
    const __m128i opens = _mm_set1_epi8('['), nuls = _mm_setzero_si128();
    while (end - i >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const int flags = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, opens), _mm_cmpeq_epi8(x, nuls)));
        if (flags) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(flags)));
        i += 16;
    }
#endif
    while (i < end && units[i] != '[' && units[i] != 0) ++i;
    return i;
}

// The lines of units[begin, end), as the reader splits them: any of CR LF,
// LF and a lone CR ends a line, and each line is handed out trimmed of
// blanks. A section's lines split from its own start just as they do
// within the whole file, so a section can be split again on its own.
template <class Unit>
class Lines {
public:
    Lines(const Unit* units, std::size_t begin, std::size_t end, std::size_t line)
        : units_(units), pos_(begin), end_(end), line_(line) {}

    // The next line that is not blank: [b, e) trimmed, start where it
    // begins. False at the end.
    bool Next(std::size_t& start, std::size_t& b, std::size_t& e) {
        while (pos_ < end_) {
            ++line_;
            start = b = e = pos_;
            e = LineEnd(units_, e, end_);
            pos_ = e;
            if (pos_ < end_) {
                const bool crlf =
                    units_[pos_] == '\r' && pos_ + 1 < end_ && units_[pos_ + 1] == '\n';
                pos_ += crlf ? 2 : 1;
            }
            while (b < e && IsBlank(units_[b])) ++b;
            while (e > b && IsBlank(units_[e - 1])) --e;
            if (b != e) return true;
        }
        return false;
    }
    std::size_t Line() const { return line_; }  // of the line Next gave last
    std::size_t Rest() const { return pos_; }  // where the next line starts

private:
    const Unit* units_;
    std::size_t pos_, end_;
    std::size_t line_;  // a line holds at least one unit, so this cannot wrap
};

// For a trimmed line [b, e) that is a section header: true, with [nb, ne)
// the name, trimmed. The name runs to the last ']' on the line; the rest is
// ignored. A '[' without a ']' starts no section: the line is an ordinary
// line of the section it stands in.
template <class Unit>
bool HeaderName(const Unit* units, std::size_t b, std::size_t e, std::size_t& nb,
                std::size_t& ne) {
    if (units[b] != '[') return false;
    std::size_t close = e - 1;
    while (close > b && units[close] != ']') --close;
    if (close <= b) return false;
    nb = b + 1;
    ne = close;
    while (nb < ne && IsBlank(units[nb])) ++nb;
    while (ne > nb && IsBlank(units[ne - 1])) --ne;
    return true;
}

// The first c in units[b, e), or e.
template <class Unit>
std::size_t FirstOf(const Unit* units, std::size_t b, std::size_t e, char c) {
    while (b < e && units[b] != static_cast<Unit>(c)) ++b;
    return b;
}

// For bytes without a call: where SSE2 is at hand, sixteen at a time.
inline std::size_t FirstOf(const unsigned char* units, std::size_t b, std::size_t e, char c) {
#if defined(__SSE2__)
    const __m128i cs = _mm_set1_epi8(c);
    while (e - b >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + b));
        const int flags = _mm_movemask_epi8(_mm_cmpeq_epi8(x, cs));
        if (flags) return b + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(flags)));
        b += 16;
    }
    while (b < e && units[b] != static_cast<unsigned char>(c)) ++b;
    return b;
#else
    const void* at = std::memchr(units + b, c, e - b);
    return at ? static_cast<std::size_t>(static_cast<const unsigned char*>(at) - units) : e;
#endif
}

// A NUL ends a name or a value: the system functions keep them as C
// strings. The line is split at '=' and ']' before that.
template <class Unit>
std::size_t CutAtNul(const Unit* units, std::size_t b, std::size_t e) {
    std::size_t i = b;
    while (i < e && units[i] != 0) ++i;
    return i;
}

}  // namespace

struct ProfileFile::Impl {
    // The text every name and value views: the file's bytes, or for a UTF-16
    // file one byte per code unit (exact form, NUL where there is none).
    Bytes text;
    // For a UTF-16 file with characters outside code page 1252: the
    // best-fit byte of every code unit, at the same positions as text.
    // Empty otherwise, and string reads then copy from text.
    std::string shown;
    // For a UTF-16 file: its code units, on which the lines of a section are
    // split again when it is read. Empty for a file of bytes.
    std::u16string wide;
    // Whether any unit is NUL; names and values need to be cut only then.
    bool hasNul = false;

    // A section as reads find it: its name, and the lines after its header
    // up to the next header. What a load keeps of every section is kept
    // small, as a catalogue has one for each of its receivers.
    struct Part {
        std::string_view name;
        std::size_t begin = 0, end = 0;
    };
    std::vector<Part> parts;
    // While the file is indexed, for a file of bytes read with ReadsOnly:
    // the hash of each part's name, taken as its header was found.
    std::vector<std::uint32_t> partHashes;
    // Whether no earlier section has the name of parts[i].
    std::vector<bool> firstOfName;
    // The line of each part's header; empty for a file of bytes read with
    // ReadsOnly, whose lines are not counted.
    std::vector<std::size_t> headerLines;
    // While the file is indexed: the lines of each part that are entries;
    // for a file of bytes read with ReadsOnly counted only in parts of more
    // than kCountBytes, else 0.
    std::vector<std::size_t> counts;
    NameIndex partIndex;
    // The entries of the sections with more than kScanLimit of them (and
    // less than 4 GB), each with a table of its keys: where each entry's
    // line is split again when it is read, from the part's start (and, where
    // lines are counted, the number of the line before it), 4 or 12 bytes an
    // entry instead of a copy of it. A section without a table is scanned,
    // with the same answers.
    std::vector<std::uint32_t> indexedAt;
    std::vector<std::size_t> indexedLines;
    // Whether no earlier entry of its part has the name of indexed entry k.
    std::vector<bool> indexedFirst;
    struct Keys {
        std::size_t part = 0;   // the part they index
        NameIndex names;
        std::size_t first = 0;  // where the part's entries start in indexedAt
        std::size_t count = 0;  // and how many there are
    };
    std::vector<Keys> keyIndexes;  // in the order of their parts
    // The keys of parts[p], or null when it has none.
    const Keys* KeysOf(std::size_t p) const {
        const auto at = std::lower_bound(keyIndexes.begin(), keyIndexes.end(), p,
                                         [](const Keys& k, std::size_t q) { return k.part < q; });
        return at != keyIndexes.end() && at->part == p ? &*at : nullptr;
    }
    // With Keep::Structure: every section and entry, parts[i] as sections[i].
    std::vector<Section> sections;

    void Index(Bytes bytes, Keep keep);
    template <class Unit>
    void Split(const Unit* units, std::size_t count);
    void FindHeaders(const unsigned char* units, std::size_t count);
    // Calls f(entry) for every entry of parts[p] in file order, until f
    // returns true; returns whether it did.
    template <class F>
    bool ForEachEntry(std::size_t p, const F& f) const {
        std::size_t pos = parts[p].begin;
        std::size_t line = HeaderLine(p);
        return ForEachEntryFrom(p, pos, line, f);
    }
    std::size_t HeaderLine(std::size_t p) const {
        return headerLines.empty() ? 0 : headerLines[p];
    }
    // The same from the line that starts at pos (line: the number of the
    // line before it); when f returns true, pos and line are left after
    // that entry's line, so that a later call goes on from there.
    template <class F>
    bool ForEachEntryFrom(std::size_t p, std::size_t& pos, std::size_t& line, const F& f) const {
        if (wide.empty()) {
            return EntriesOf(reinterpret_cast<const unsigned char*>(text.data()), parts[p], pos,
                             line, f);
        }
        return EntriesOf(wide.data(), parts[p], pos, line, f);
    }
    template <class Unit, class F>
    bool EntriesOf(const Unit* units, const Part& part, std::size_t& pos, std::size_t& line,
                   const F& f) const;
    // The part of the first section named name, or npos.
    std::size_t FindPart(std::string_view name) const {
        return partIndex.Find(name, [this](std::size_t i) { return parts[i].name; });
    }
    // The same, trying the part after `after` first (npos: the first part),
    // since the loader reads the sections mostly in file order.
    std::size_t FindPartAfter(std::size_t after, std::string_view name) const {
        if (after + 1 < parts.size()) {
            const Part& next = parts[after + 1];
            if (firstOfName[after + 1] && EqualFolded(next.name, name)) return after + 1;
        }
        return FindPart(name);
    }
    // Entry i of the indexed part parts[p].
    Entry IndexedEntry(std::size_t p, std::size_t i) const {
        const std::size_t k = KeysOf(p)->first + i;
        std::size_t pos = parts[p].begin + indexedAt[k];
        std::size_t line = indexedLines.empty() ? 0 : indexedLines[k];
        Entry entry;
        ForEachEntryFrom(p, pos, line, [&entry](const Entry& e) {
            entry = e;
            return true;
        });
        return entry;
    }
    // For the indexed part parts[p]: entry <- its first entry named key and
    // at <- its position there; false when there is none.
    // The same when entry at of the part, the first of its name, is named
    // key: reads of a list ask for its keys in order, and the next entry is
    // tried before the table.
    bool FindIndexedFrom(std::size_t p, std::string_view key, Entry& entry, std::size_t& at) const {
        const Keys& keys = *KeysOf(p);
        if (at < keys.count && indexedFirst[keys.first + at]) {
            entry = IndexedEntry(p, at);
            if (EqualFolded(entry.name, key)) return true;
        }
        return FindIndexed(p, key, entry, at);
    }
    // split(i) gives entry i of the part; by default its line split again.
    template <class SplitAt>
    bool FindIndexed(std::size_t p, std::string_view key, Entry& entry, std::size_t& at,
                     const SplitAt& split) const {
        // The entry split last for a comparison is the one found, if any.
        at = KeysOf(p)->names.Find(key, [&](std::size_t i) {
            entry = split(i);
            return entry.name;
        });
        return at != NameIndex::npos;
    }
    bool FindIndexed(std::size_t p, std::string_view key, Entry& entry, std::size_t& at) const {
        return FindIndexed(p, key, entry, at, [&](std::size_t i) { return IndexedEntry(p, i); });
    }
    // The first entry named key in parts[p] and its position there; false
    // when there is none.
    bool FindEntry(std::size_t p, std::string_view key, Entry& entry, std::size_t& at) const;
    const char* ShownFor(std::string_view view) const {
        return shown.empty() ? view.data() : shown.data() + (view.data() - text.data());
    }
};

void ProfileFile::Impl::Index(Bytes bytes, Keep keep) {
    const bool utf16le = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                         static_cast<unsigned char>(bytes[1]) == 0xFE;
    const bool utf16be = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
                         static_cast<unsigned char>(bytes[1]) == 0xFF;
    if (!utf16le && !utf16be) {
        text = std::move(bytes);
        const auto* units = reinterpret_cast<const unsigned char*>(text.data());
        if (keep == Keep::Structure) {
            hasNul = std::memchr(text.data(), 0, text.size()) != nullptr;
            Split(units, text.size());
        } else {
            FindHeaders(units, text.size());  // which also tells hasNul
        }
    } else {
        // An odd last byte is no whole code unit and is dropped.
        const std::size_t count = (bytes.size() - 2) / 2;
        wide.assign(count, u'\0');
        text = Bytes(count);
        std::memset(text.data(), 0, count);
        bool inexact = false;
        for (std::size_t i = 0; i < count; ++i) {
            const auto lo = static_cast<unsigned char>(bytes[2 + 2 * i + (utf16le ? 0 : 1)]);
            const auto hi = static_cast<unsigned char>(bytes[2 + 2 * i + (utf16le ? 1 : 0)]);
            wide[i] = static_cast<char16_t>(lo | (hi << 8));
            if (wide[i] == 0) hasNul = true;
            const int exact = ExactCp1252(wide[i]);
            if (exact >= 0) text[i] = static_cast<char>(exact);
            else inexact = true;
        }
        if (inexact) {
            shown.resize(count);
            for (std::size_t i = 0; i < count; ++i)
                shown[i] = static_cast<char>(BestFitCp1252(wide[i]));
        }
        bytes = Bytes();
        Split(wide.data(), count);
    }

    firstOfName.assign(parts.size(), false);
    partIndex.Build(
        parts.size(), [this](std::size_t i) { return parts[i].name; },
        [this](std::size_t i) { firstOfName[i] = true; },
        partHashes.empty() ? nullptr : partHashes.data());
    std::vector<std::uint32_t>().swap(partHashes);
    std::size_t total = 0;
    for (std::size_t count : counts) {
        if (count > kScanLimit) total += count;
    }
    indexedAt.reserve(total);
    if (!headerLines.empty()) indexedLines.reserve(total);
    std::vector<std::uint32_t> hashes;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        if (counts[p] <= kScanLimit || parts[p].end - parts[p].begin > UINT32_MAX) continue;
        Keys& keys = keyIndexes.emplace_back();
        keys.part = p;
        keys.first = indexedAt.size();
        // Each entry is found again from where the search for it started;
        // its name is hashed as it is split, so that the table splits a
        // line again only to compare names of equal hashes.
        std::size_t pos = parts[p].begin, line = HeaderLine(p);
        hashes.clear();
        hashes.reserve(counts[p]);
        for (;;) {
            const std::size_t at = pos, before = line;
            if (!ForEachEntryFrom(p, pos, line, [&hashes](const Entry& e) {
                    hashes.push_back(HashFolded(e.name));
                    return true;
                }))
                break;
            indexedAt.push_back(static_cast<std::uint32_t>(at - parts[p].begin));
            if (!headerLines.empty()) indexedLines.push_back(before);
        }
        keys.count = indexedAt.size() - keys.first;
        indexedFirst.resize(indexedAt.size());
        keys.names.Build(
            keys.count, [&](std::size_t i) { return IndexedEntry(p, i).name; },
            [&](std::size_t i) { indexedFirst[keys.first + i] = true; }, hashes.data());
    }

    if (keep == Keep::Structure) {
        sections.resize(parts.size());
        for (std::size_t p = 0; p < parts.size(); ++p) {
            Section& section = sections[p];
            section.name = parts[p].name;
            section.line = ReportedLine(HeaderLine(p));
            section.entries.reserve(counts[p]);
            ForEachEntry(p, [&section](const Entry& e) {
                section.entries.push_back(e);
                return false;
            });
        }
    }
    std::vector<std::size_t>().swap(counts);
}

// Finds the sections of units (text[i] is the stored byte of units[i]) and
// counts their entries. Every decision is taken on the units; the views
// point into text.
template <class Unit>
void ProfileFile::Impl::Split(const Unit* units, std::size_t count) {
    Lines<Unit> lines(units, 0, count, 0);
    std::size_t start, b, e, nb, ne;
    while (lines.Next(start, b, e)) {
        if (HeaderName(units, b, e, nb, ne)) {
            if (!parts.empty()) parts.back().end = start;
            Part part;
            part.name = std::string_view(text.data() + nb, CutAtNul(units, nb, ne) - nb);
            part.begin = part.end = lines.Rest();
            parts.push_back(part);
            headerLines.push_back(lines.Line());
            counts.push_back(0);
            continue;
        }
        // Lines before the first header belong to no section, and ';'
        // starts a comment line (README: Entries, Comments).
        if (parts.empty()) continue;
        if (units[b] == ';') continue;
        ++counts.back();
    }
    if (!parts.empty()) parts.back().end = count;
}

// What Split finds in a file of bytes, without splitting the lines that
// reads may never ask for: the headers are found from the '[' that starts
// their line (after blanks), and only parts of more than kCountBytes have
// their entries counted. Line numbers are not kept.
void ProfileFile::Impl::FindHeaders(const unsigned char* units, std::size_t count) {
    auto breaks = [](unsigned char c) { return c == '\r' || c == '\n'; };
    auto close = [&](std::size_t end) {
        if (parts.empty()) return;
        Part& last = parts.back();
        last.end = end;
        if (last.end - last.begin <= kCountBytes) return;
        Lines<unsigned char> lines(units, last.begin, last.end, 0);
        std::size_t start, b, e;
        while (lines.Next(start, b, e)) {
            if (units[b] != ';') ++counts.back();
        }
    };
    std::size_t at = 0;
    while (at < count) {
        const std::size_t b = HeaderMark(units, at, count);
        if (b == count) break;
        if (units[b] == 0) {
            hasNul = true;
            at = b + 1;
            continue;
        }
        std::size_t start = b;
        while (start > 0 && !breaks(units[start - 1]) && IsBlank(units[start - 1])) --start;
        const std::size_t lineEnd = LineEnd(units, b, count);
        at = lineEnd;
        // Only a '[' with nothing but blanks before it on its line starts a header.
        if (start > 0 && !breaks(units[start - 1])) continue;
        std::size_t e = lineEnd, nb, ne;
        while (e > b && IsBlank(units[e - 1])) --e;
        if (!HeaderName(units, b, e, nb, ne)) continue;
        close(start);
        std::size_t next = lineEnd;
        if (next < count) next += units[next] == '\r' && next + 1 < count && units[next + 1] == '\n' ? 2 : 1;
        Part part;
        part.name = std::string_view(text.data() + nb, CutAtNul(units, nb, ne) - nb);
        part.begin = part.end = next;
        parts.push_back(part);
        partHashes.push_back(HashFolded(part.name));
        counts.push_back(0);
        at = next;
    }
    close(count);
}

template <class Unit, class F>
bool ProfileFile::Impl::EntriesOf(const Unit* units, const Part& part, std::size_t& pos,
                                  std::size_t& line, const F& f) const {
    auto view = [this](std::size_t b, std::size_t e) {
        return std::string_view(text.data() + b, e - b);
    };
    auto cut = [this, units](std::size_t b, std::size_t e) {
        return hasNul ? CutAtNul(units, b, e) : e;
    };
    Lines<Unit> lines(units, pos, part.end, line);
    std::size_t start, b, e;
    while (lines.Next(start, b, e)) {
        // The part ends before the next header, so every line here is an
        // ordinary one or a comment.
        if (units[b] == ';') continue;
        Entry entry;
        entry.line = ReportedLine(lines.Line());
        const std::size_t eq = FirstOf(units, b, e, '=');
        if (eq == e) {
            // No '=': an entry without a value. It yields the default and
            // still hides a later entry of the same name.
            entry.name = view(b, cut(b, e));
        } else {
            std::size_t ne = eq, vb = eq + 1;
            while (ne > b && IsBlank(units[ne - 1])) --ne;
            while (vb < e && IsBlank(units[vb])) ++vb;
            entry.name = view(b, cut(b, ne));
            entry.value = view(vb, cut(vb, e));
            entry.hasValue = true;
        }
        if (f(entry)) {
            pos = lines.Rest();
            line = lines.Line();
            return true;
        }
    }
    pos = part.end;
    return false;
}

bool ProfileFile::Impl::FindEntry(std::size_t p, std::string_view key, Entry& entry,
                                  std::size_t& at) const {
    if (KeysOf(p) != nullptr) return FindIndexed(p, key, entry, at);
    std::size_t i = 0;
    return ForEachEntry(p, [&](const Entry& e) {
        if (EqualFolded(e.name, key)) {
            entry = e;
            at = i;
            return true;
        }
        ++i;
        return false;
    });
}

namespace {

// The answer of a string read whose key found entry (null for none);
// shown is where the display form of its value starts.
inline int AnswerString(const ProfileFile::Entry* entry, const char* shownValue, const char* def,
                 char* out, int size) {
    const auto n = static_cast<std::size_t>(size);
    if (entry && entry->hasValue) return static_cast<int>(CopyText(entry->value, shownValue, out, n));
    const std::string_view text = EffectiveDefault(def);
    return static_cast<int>(CopyText(text, text.data(), out, n));
}

// The answer of an integer read whose key found entry (null for none).
unsigned AnswerInt(const ProfileFile::Entry* entry, int def) {
    if (!entry || !entry->hasValue) return static_cast<unsigned>(def);
    // The system function reads the value as a string first, into a 30-character
    // buffer with "" as the default, and converts the exact characters.
    char buffer[kIntBufferSize];
    const std::size_t n = CopyText(entry->value, entry->value.data(), buffer, sizeof buffer);
    if (n == 0) return static_cast<unsigned>(def);
    return ParseInteger(buffer, n);
}

}  // namespace

void FailNextProfileRead() { g_failNextRead = true; }

ProfileFile::ProfileFile(ProfileFile&& other) noexcept : impl_(other.impl_) {
    other.impl_ = nullptr;
}

ProfileFile& ProfileFile::operator=(ProfileFile&& other) noexcept {
    if (this != &other) {
        delete impl_;
        impl_ = other.impl_;
        other.impl_ = nullptr;
    }
    return *this;
}

ProfileFile::~ProfileFile() { delete impl_; }

// Only a regular file is opened (README: Paths): a FIFO would wait for a
// writer and a device may never end. stat() and S_ISREG are in the C
// runtime of every target, with the same ANSI path as fopen.
bool ProfileFile::Load(const char* path, Keep keep) {
    Clear();
    if (!path) return false;
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Closed on every path, also when the buffer cannot be had.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path, "rb"), std::fclose);
    if (!f) return false;
    Bytes bytes;
    if (!ReadAll(f.get(), st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0, bytes))
        return false;
    auto impl = std::make_unique<Impl>();
    impl->Index(std::move(bytes), keep);
    impl_ = impl.release();
    return true;
}

void ProfileFile::LoadFromMemory(const void* data, std::size_t size, Keep keep) {
    Clear();
    Bytes bytes(size);
    if (size != 0) std::memcpy(bytes.data(), data, size);
    auto impl = std::make_unique<Impl>();
    impl->Index(std::move(bytes), keep);
    impl_ = impl.release();
}

void ProfileFile::Clear() {
    delete impl_;
    impl_ = nullptr;
}

bool ProfileFile::Loaded() const { return impl_ != nullptr; }

int ProfileFile::GetString(const char* section, const char* key, const char* def,
                           char* out, int size) const {
    if (!out || size <= 0) return 0;
    Entry entry;
    if (!Lookup(section, key, entry)) return AnswerString(nullptr, nullptr, def, out, size);
    return AnswerString(&entry, entry.hasValue ? impl_->ShownFor(entry.value) : nullptr, def, out,
                        size);
}

unsigned ProfileFile::GetInt(const char* section, const char* key, int def) const {
    Entry entry;
    return AnswerInt(Lookup(section, key, entry) ? &entry : nullptr, def);
}

bool ProfileFile::Lookup(const char* section, const char* key, Entry& entry) const {
    if (!impl_ || !section || !key) return false;
    std::size_t at = 0;
    const std::size_t p = impl_->FindPart(TrimBlanks(section));
    return p != NameIndex::npos && impl_->FindEntry(p, TrimBlanks(key), entry, at);
}

std::size_t ProfileFile::SectionNumber(const char* section) const {
    if (!impl_ || !section) return 0;
    const std::size_t p = impl_->FindPart(TrimBlanks(section));
    return p == NameIndex::npos ? 0 : p + 1;
}

void ProfileFile::KeyNames(const char* section, std::vector<std::string_view>& names) const {
    names.clear();
    const std::size_t number = SectionNumber(section);
    if (number == 0) return;
    impl_->ForEachEntry(number - 1, [&names](const Entry& e) {
        names.push_back(e.name);
        return false;
    });
}

const std::vector<ProfileFile::Section>& ProfileFile::Sections() const {
    static const std::vector<Section> kNone;
    return impl_ ? impl_->sections : kNone;
}

const ProfileFile::Section* ProfileFile::FindSection(std::string_view name) const {
    if (!impl_ || impl_->sections.empty()) return nullptr;
    const std::size_t p = impl_->FindPart(TrimBlanks(name));
    return p == NameIndex::npos ? nullptr : &impl_->sections[p];
}

const ProfileFile::Entry* ProfileFile::FindEntry(std::string_view section,
                                                 std::string_view key) const {
    if (!impl_ || impl_->sections.empty()) return nullptr;
    const std::size_t p = impl_->FindPart(TrimBlanks(section));
    Entry entry;
    std::size_t at = 0;
    if (p == NameIndex::npos || !impl_->FindEntry(p, TrimBlanks(key), entry, at)) return nullptr;
    return &impl_->sections[p].entries[at];
}

// ---- Cursor ------------------------------------------------------------------

namespace {

// One of 64 bits for a name, from its length and its first and last
// characters, folded: names equal under EqualFolded have the same bit.
inline std::uint64_t NameBit(std::string_view name) {
    if (name.empty()) return 1;
    const unsigned first = FoldAscii(static_cast<unsigned char>(name.front()));
    const unsigned last = FoldAscii(static_cast<unsigned char>(name.back()));
    return std::uint64_t{1} << ((name.size() * 7 + first * 3 + last) & 63);
}

}  // namespace

// The cursor splits a section only as far as reads need: a read searches
// the entries split so far, starting after the one the read before found
// (the loader asks for keys mostly in file order), and splits more only
// when they do not hold the key. An entry found at or after that start is
// the answer only if no earlier entry has its name, which is settled once
// when the entry is split.
bool ProfileFile::Cursor::SelectText(const char* section) {
    const Impl* impl = file_.impl_;
    heldKept_ = section == held_;
    if (!known_ || std::strcmp(name_.c_str(), section) != 0) {
        const std::size_t before = known_ ? at_ : NameIndex::npos;
        known_ = false;
        name_.assign(section);
        lines_.clear();
        present_ = 0;
        hint_ = 0;
        inOrder_ = true;
        for (Split& kept : splits_) kept.at = static_cast<std::size_t>(-1);
        at_ = impl->FindPartAfter(before, TrimBlanks(name_));
        indexed_ = at_ != NameIndex::npos && impl->KeysOf(at_) != nullptr;
        whole_ = at_ == NameIndex::npos || indexed_;
        if (!whole_) {
            next_ = impl->parts[at_].begin;
            nextLine_ = impl->HeaderLine(at_);
        }
        known_ = true;
    }
    return at_ != NameIndex::npos;
}

template <class Stop>
bool ProfileFile::Cursor::SplitOn(const Stop& stop) {
    const Impl* impl = file_.impl_;
    if (whole_) return false;
    const bool found = impl->ForEachEntryFrom(at_, next_, nextLine_, [&](const Entry& e) {
        const std::uint64_t b = NameBit(e.name);
        bool first = (present_ & b) == 0;
        if (!first) {
            first = true;
            for (const Kept& k : lines_) {
                if (k.entry.name.size() == e.name.size() && EqualFolded(k.entry.name, e.name)) {
                    first = false;
                    break;
                }
            }
        }
        present_ |= b;
        Kept& kept = lines_.emplace_back();  // in place: no copy of a copy
        kept.entry = e;
        kept.first = first;
        return first && stop(e);
    });
    if (!found) whole_ = true;
    return found;
}

const ProfileFile::Entry* ProfileFile::Cursor::Find(const char* section, const char* key) {
    const Impl* impl = file_.impl_;
    if (!impl || !section || !key || !Select(section)) return nullptr;
    const std::string_view name = TrimBlanks(key);
    if (indexed_) {
        // The entry after the last one found is tried first only while the
        // reads go in file order (the receiver list's do); otherwise it
        // would cost a split of its line for each read.
        const std::size_t expected = hint_;
        std::size_t at = expected;
        auto split = [&](std::size_t i) {
            Split& kept = splits_[i % (sizeof splits_ / sizeof splits_[0])];
            if (kept.at != i) {
                kept.entry = impl->IndexedEntry(at_, i);
                kept.at = i;
            }
            return kept.entry;
        };
        const bool found = inOrder_ ? impl->FindIndexedFrom(at_, name, indexedFound_, at)
                                    : impl->FindIndexed(at_, name, indexedFound_, at, split);
        inOrder_ = found && at == expected;
        if (!found) return nullptr;
        hint_ = at + 1;
        return &indexedFound_;
    }

    // Most names of a section differ in length or in their last character
    // (Parms0 to Parms9), which decides without a call; most keys the
    // loader asks for and does not find have no bit of their own among the
    // section's names.
    const std::uint64_t bit = NameBit(name);
    const unsigned char last = name.empty() ? 0 : FoldAscii(static_cast<unsigned char>(name.back()));
    auto matches = [&name, last](std::string_view other) {
        return other.size() == name.size() &&
               (name.empty() || (FoldAscii(static_cast<unsigned char>(other.back())) == last &&
                                 EqualFolded(other, name)));
    };
    if (present_ & bit) {
        const std::size_t count = lines_.size();
        std::size_t from = std::min(hint_, count);
        for (std::size_t j = from; j < count; ++j) {
            if (!matches(lines_[j].entry.name)) continue;
            if (lines_[j].first) {
                hint_ = j + 1;
                return &lines_[j].entry;
            }
            break;  // the first entry of that name comes before `from`
        }
        for (std::size_t j = 0; j < from; ++j) {
            if (matches(lines_[j].entry.name)) {
                hint_ = j + 1;
                return &lines_[j].entry;
            }
        }
    }
    // Not among the entries split so far: split on until it comes. The
    // first entry of that name split now is the first of the section.
    if (!SplitOn([&](const Entry& e) { return matches(e.name); })) return nullptr;
    hint_ = lines_.size();
    return &lines_.back().entry;
}

std::size_t ProfileFile::Cursor::SectionNumber(const char* section) {
    if (!file_.impl_ || !section || !Select(section)) return 0;
    return at_ + 1;
}

void ProfileFile::Cursor::KeyNames(const char* section, std::vector<std::string_view>& names) {
    names.clear();
    if (!file_.impl_ || !section || !Select(section)) return;
    if (indexed_) {
        file_.KeyNames(section, names);
        return;
    }
    SplitOn([](const Entry&) { return false; });
    for (const Kept& k : lines_) names.push_back(k.entry.name);
}

int ProfileFile::Cursor::GetString(const char* section, const char* key, const char* def,
                                   char* out, int size) {
    if (!out || size <= 0) return 0;
    const Entry* entry = Find(section, key);
    const bool value = entry && entry->hasValue;
    return AnswerString(entry, value ? file_.impl_->ShownFor(entry->value) : nullptr, def, out,
                        size);
}

unsigned ProfileFile::Cursor::GetInt(const char* section, const char* key, int def) {
    return AnswerInt(Find(section, key), def);
}

void ProfileFile::Cursor::Hold(const char* section) {
    held_ = section;
    heldKept_ = false;
}

void ProfileFile::Cursor::Forget() {
    held_ = nullptr;
    heldKept_ = false;
    known_ = false;
    std::string().swap(name_);
    std::vector<Kept>().swap(lines_);
    present_ = 0;
    whole_ = true;
    hint_ = 0;
}

}  // namespace qel
