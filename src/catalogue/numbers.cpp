#include "catalogue/numbers.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <string>

namespace qel {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsLeadingBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

}  // namespace

double ReadNumber(const char* token, std::size_t len) {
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

    // from_chars reads the plain decimal form without a sign, with 'e' as
    // the only exponent letter.
    // Values come from a 128-byte buffer, so the stack copy nearly always
    // fits; longer text (only from direct callers) goes to the heap.
    const std::size_t n = exponentEnd - mantissaStart;
    char small[128];
    std::string large;
    char* text = small;
    if (n > sizeof small) {
        large.resize(n);
        text = &large[0];
    }
    std::memcpy(text, token + mantissaStart, n);
    if (exponentEnd > mantissaEnd) text[mantissaEnd - mantissaStart] = 'e';

    double value = 0.0;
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

int SplitNumbers(const char* value, double* slots, int limit) {
    int count = 0;
    const char* p = value;
    while (count < limit) {
        while (*p == ';') ++p;
        if (*p == '\0') break;
        const char* start = p;
        while (*p != '\0' && *p != ';') ++p;
        slots[count++] = ReadNumber(start, static_cast<std::size_t>(p - start));
    }
    return count;
}

}  // namespace qel
