#include "catalogue/numbers.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <system_error>

namespace qel {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsLeadingBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// fast_float reads the longest decimal prefix, correctly rounded (its
// shortcut through double arithmetic is taken only where that rounds once,
// as with SSE2, which every build uses); a value too large for a double
// reads as infinity, one too small as zero or a subnormal. Its only
// exponent letters are e and E, so a Fortran d or D exponent is read again
// from a copy with an 'e' in its place.
// ReadNumber of [token, end), which also gives where the number ends
// (token when there is none).
double ReadPrefix(const char* token, const char* end, const char*& stopped) {
    stopped = token;
    const char* p = token;
    while (p < end && IsLeadingBlank(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // fast_float would also take a second sign, "inf" and "nan".
    if (p == end || !(IsDigit(*p) || *p == '.')) return 0.0;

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
    int count = 0;
    const char* p = value;
    const char* const end = value + std::strlen(value);
    while (count < limit) {
        while (*p == ';') ++p;
        if (*p == '\0') break;
        slots[count++] = ReadPrefix(p, end, p);
        while (*p != '\0' && *p != ';') ++p;
    }
    return count;
}

}  // namespace qel
