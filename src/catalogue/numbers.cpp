#include "catalogue/numbers.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

namespace qel {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsLeadingBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// digits <- digits followed by the decimal digits at q (it wraps past 19
// of them); returns where they end.
inline const char* AddDigits(const char* q, const char* end, std::uint64_t& digits) {
    for (; q < end; ++q) {
        const unsigned d = static_cast<unsigned char>(*q) - unsigned{'0'};
        if (d > 9) break;
        digits = digits * 10 + d;
    }
    return q;
}

// The decimals most lists hold: digits[.digits] with at most 15 digits and
// no exponent. Their digits make an integer below 2^53 and their scale a
// power of ten a double holds exactly, so one division rounds correctly:
// the bits fast_float gives, and the same end. False, with nothing read,
// for any other text.
inline bool ShortDecimal(const char* p, const char* end, double& value, const char*& stopped) {
    std::uint64_t digits = 0;
    const char* q = AddDigits(p, end, digits);
    std::ptrdiff_t count = q - p, fraction = 0;
    if (q < end && *q == '.') {
        const char* f = q + 1;
        q = AddDigits(f, end, digits);
        fraction = q - f;
        count += fraction;
    }
    if (count == 0 || count > 15) return false;
    // e, E, d or D: the letter's bit 5 set makes it lower case.
    if (q < end && ((*q | 0x20) == 'e' || (*q | 0x20) == 'd')) return false;
    value = static_cast<double>(digits) / kExactPowers[fraction];
    stopped = q;
    return true;
}

// The number at p (past blanks and sign) that ShortDecimal does not read,
// out of line so that ReadPrefix stays small. fast_float reads the longest
// decimal prefix, correctly rounded (its shortcut through double
// arithmetic is taken only where that rounds once, as with SSE2, which
// every build uses); a value too large for a double reads as infinity, one
// too small as zero or a subnormal. Its only exponent letters are e and E,
// so a Fortran d or D exponent is read again from a copy with an 'e' in
// its place.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
double ReadLong(const char* p, const char* end, bool negative, const char*& stopped) {
    double value = 0.0;
    const auto read = fast_float::from_chars(p, end, value, fast_float::chars_format::general);
    if (read.ec != std::errc()) return 0.0;  // no digit
    const char* letter = read.ptr;
    stopped = letter;
    if (letter < end && (*letter == 'd' || *letter == 'D') &&
        std::find_if(p, letter, [](char c) { return c == 'e' || c == 'E'; }) == letter) {
        const char* digits = letter + 1;
        if (digits < end && (*digits == '+' || *digits == '-')) ++digits;
        if (digits < end && IsDigit(*digits)) {
            const char* stop = digits;
            while (stop < end && IsDigit(*stop)) ++stop;
            // Values come from a 128-byte buffer, so the stack copy nearly
            // always fits; longer text (only from direct callers) goes to
            // the heap.
            const std::size_t n = static_cast<std::size_t>(stop - p);
            char small[128];
            std::string large;
            char* copy = small;
            if (n > sizeof small) {
                large.resize(n);
                copy = &large[0];
            }
            std::memcpy(copy, p, n);
            copy[letter - p] = 'e';
            fast_float::from_chars(copy, copy + n, value, fast_float::chars_format::general);
            stopped = stop;
        }
    }
    return negative ? -value : value;
}

// ReadNumber of [token, end), which also gives where the number ends
// (token when there is none). Inline in the list splitter, where a number
// costs only a few instructions more than its digits.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline double ReadPrefix(const char* token, const char* end, const char*& stopped) {
    stopped = token;
    double value = 0.0;
    // Most tokens start with a digit: no blank and no sign to skip.
    if (token < end && IsDigit(*token) && ShortDecimal(token, end, value, stopped)) return value;
    const char* p = token;
    while (p < end && IsLeadingBlank(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // fast_float would also take a second sign, "inf" and "nan".
    if (p == end || !(IsDigit(*p) || *p == '.')) return 0.0;

    if (ShortDecimal(p, end, value, stopped)) return negative ? -value : value;
    return ReadLong(p, end, negative, stopped);
}

}  // namespace

double ReadNumber(const char* token, std::size_t len, std::size_t* used) {
    const char* stopped;
    const double value = ReadPrefix(token, token + len, stopped);
    if (used != nullptr) *used = static_cast<std::size_t>(stopped - token);
    return value;
}

bool NextNumberToken(const char*& p, const char*& start, std::size_t& len) {
    while (*p == ';') ++p;
    if (*p == '\0') return false;
    start = p;
    while (*p != '\0' && *p != ';') ++p;
    len = static_cast<std::size_t>(p - start);
    return true;
}

// The tokens of NextNumberToken. A number never takes a ';', so each is
// read up to the value's end and only what follows it in its token is
// skipped.
int SplitNumbers(const char* value, double* slots, int limit) {
    return SplitNumbers(value, std::strlen(value), slots, limit);
}

int SplitNumbers(const char* value, std::size_t length, double* slots, int limit) {
    int count = 0;
    const char* p = value;
    const char* const end = value + length;
    while (count < limit) {
        while (*p == ';') ++p;
        if (*p == '\0') break;
        slots[count++] = ReadPrefix(p, end, p);
        while (*p != '\0' && *p != ';') ++p;
    }
    return count;
}

}  // namespace qel
