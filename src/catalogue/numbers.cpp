#include "catalogue/numbers.h"

#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace qel {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsLeadingBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// The powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The fast path below relies on each operation rounding once, to double;
// with x87 arithmetic (FLT_EVAL_METHOD 2) a product is rounded twice.
constexpr bool kDoubleArithmetic = FLT_EVAL_METHOD == 0;

// The value of a decimal with at most 15 significant digits, read as the
// integer w, and a power of ten 10^scale with |scale| <= 22: both are exact
// doubles, so one multiplication or division rounds the exact value
// correctly, as from_chars does. False when the text is not of that kind.
bool ReadShortDecimal(const char* text, std::size_t begin, std::size_t end, long long exponent,
                      double& value) {
    if (!kDoubleArithmetic) return false;
    std::uint64_t w = 0;
    int significant = 0;
    long long scale = exponent;
    bool point = false;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c == '.') {
            point = true;
            continue;
        }
        if (point) --scale;
        if (w == 0 && c == '0') continue;  // leading zeros count for nothing
        if (++significant > 15) return false;
        w = w * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (scale < -22 || scale > 22) return false;
    const double d = static_cast<double>(w);  // exact: w < 10^15 < 2^53
    value = scale < 0 ? d / kExactPowers[-scale] : d * kExactPowers[scale];
    return true;
}

}  // namespace

double ReadNumber(const char* token, std::size_t len, std::size_t* used) {
    if (used != nullptr) *used = 0;
    std::size_t i = 0;
    while (i < len && IsLeadingBlank(token[i])) ++i;
    bool negative = false;
    if (i < len && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';

    // Mantissa: digits with at most one '.'.
    const std::size_t mantissaStart = i;
    std::size_t digits = 0, intDigits = 0, firstNonZero = std::string::npos;
    bool point = false;
    for (; i < len; ++i) {
        if (IsDigit(token[i])) {
            if (firstNonZero == std::string::npos && token[i] != '0') firstNonZero = digits;
            ++digits;
            if (!point) ++intDigits;
        } else if (token[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return 0.0;
    const std::size_t mantissaEnd = i;

    // Exponent: only when a digit follows the letter and its sign.
    std::size_t exponentEnd = mantissaEnd;
    bool exponentNegative = false;
    long long exponent = 0;  // saturated: only its sign and size class matter below
    if (i < len && (token[i] == 'e' || token[i] == 'E' || token[i] == 'd' || token[i] == 'D')) {
        std::size_t j = i + 1;
        if (j < len && (token[j] == '+' || token[j] == '-')) exponentNegative = token[j++] == '-';
        if (j < len && IsDigit(token[j])) {
            for (; j < len && IsDigit(token[j]); ++j) {
                if (exponent < 1000000000LL) exponent = exponent * 10 + (token[j] - '0');
            }
            exponentEnd = j;
        }
    }
    if (exponentNegative) exponent = -exponent;
    if (used != nullptr) *used = exponentEnd;

    double value = 0.0;
    if (ReadShortDecimal(token, mantissaStart, mantissaEnd, exponent, value))
        return negative ? -value : value;

    // from_chars reads the plain decimal form without a sign, with e or E
    // as the only exponent letters: a Fortran d or D needs a copy with an
    // 'e' in its place. Values come from a 128-byte buffer, so the stack
    // copy nearly always fits; longer text (only from direct callers) goes
    // to the heap.
    const std::size_t n = exponentEnd - mantissaStart;
    const char* text = token + mantissaStart;
    char small[128];
    std::string large;
    if (exponentEnd > mantissaEnd && (token[mantissaEnd] == 'd' || token[mantissaEnd] == 'D')) {
        char* copy = small;
        if (n > sizeof small) {
            large.resize(n);
            copy = &large[0];
        }
        std::memcpy(copy, text, n);
        copy[mantissaEnd - mantissaStart] = 'e';
        text = copy;
    }

    auto result = std::from_chars(text, text + n, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range one way or the other: the decimal exponent of the
        // leading non-zero digit tells which.
        bool huge = firstNonZero != std::string::npos &&
                    static_cast<long long>(intDigits) - static_cast<long long>(firstNonZero) - 1 +
                            exponent >
                        0;
        value = huge ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

bool NextNumberToken(const char*& p, const char*& start, std::size_t& len) {
    while (*p == ';') ++p;
    if (*p == '\0') return false;
    start = p;
    while (*p != '\0' && *p != ';') ++p;
    len = static_cast<std::size_t>(p - start);
    return true;
}

int SplitNumbers(const char* value, double* slots, int limit) {
    int count = 0;
    const char* p = value;
    const char* start = nullptr;
    std::size_t len = 0;
    while (count < limit && NextNumberToken(p, start, len)) slots[count++] = ReadNumber(start, len);
    return count;
}

}  // namespace qel
