// The number reader of list values: accepted forms, the longest valid
// prefix, bit-exact results on every build and in any locale.
#include "catalogue/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

std::uint64_t Bits(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

double Read(const std::string& token) { return qel::ReadNumber(token.data(), token.size()); }

const double kInf = std::numeric_limits<double>::infinity();

struct Case {
    const char* token;
    double value;  // compared bit for bit
};

// The compiler converts the literals with correct rounding, so they are
// the reference for every row.
const Case kCases[] = {
    // plain forms
    {"0.24", 0.24}, {"1.4", 1.4}, {"-0.5", -0.5}, {"+7", 7.0}, {"12", 12.0},
    {".5", 0.5}, {"5.", 5.0}, {"007", 7.0}, {"-0", -0.0},
    // exponents, with the Fortran letters d and D read as e
    {"2.5d1", 25.0}, {"1D-2", 0.01}, {"2.4d-1", 0.24}, {"1e3", 1000.0}, {"1E+3", 1000.0},
    {"3e", 3.0}, {"3e+", 3.0}, {"3d-x", 3.0},
    // leading blanks skipped; the rest of the token ignored
    {" \t 0.16", 0.16}, {"\n\v\f\r1", 1.0}, {"1.5abc", 1.5}, {"1.2.3", 1.2}, {"4 5", 4.0},
    // no digit: zero
    {"", 0.0}, {"   ", 0.0}, {"-", 0.0}, {".", 0.0}, {"+.e5", 0.0}, {"abc", 0.0},
    // forms that other readers accept and this one does not
    {"0x10", 0.0}, {"inf", 0.0}, {"-infinity", 0.0}, {"nan", 0.0}, {"1,5", 1.0},
    // range: infinity of the token's sign, zero or subnormal when too small
    {"1e400", kInf}, {"-1e400", -kInf}, {"1e-400", 0.0}, {"-1e-400", -0.0},
    {"4.9e-324", 4.9e-324}, {"2.2250738585072011e-308", 2.2250738585072011e-308},
    {"1.7976931348623157e308", 1.7976931348623157e308},
    {"0.000000000000000000000000000001e330", 1e300},
    {"1000000000000000000000000000000e-330", 1e-300},
    {"1e99999999999999999999", kInf}, {"0e99999999999999999999", 0.0},
    // correct rounding in the last bit, where a naive reader slips
    {"0.1", 0.1}, {"0.3", 0.3}, {"2.2250738585072012e-308", 2.2250738585072012e-308},
    {"9007199254740993", 9007199254740993.0}, {"1.00000000000000011102230246251565404236316680908203125", 1.00000000000000011102230246251565404236316680908203125},
    {"123456789012345678901234567890", 123456789012345678901234567890.0},
    // the longest decimals without an exponent read by one division, and
    // the shortest read otherwise
    {"123456789012345", 123456789012345.0}, {"1234567890.12345", 1234567890.12345},
    {"0.00000000000001", 0.00000000000001}, {"9.99999999999999", 9.99999999999999},
    {"1234567890.123456", 1234567890.123456}, {"0.000000000000001", 0.000000000000001},
    {"-999999999999999.", -999999999999999.0}, {"18446744073709551617", 18446744073709551617.0},
    // 16 digits and a power of ten: the 32-bit build's from_chars once read
    // this one bit low
    {"4436059937417214E12", 4436059937417214E12}, {"4436059937417214d12", 4436059937417214E12},
};

TEST(NumberReader, ConvertsEachFormBitForBit) {
    for (const Case& c : kCases) {
        EXPECT_EQ(Bits(Read(c.token)), Bits(c.value)) << "token \"" << c.token << "\" read as "
                                                      << Read(c.token);
    }
}

// Decimals without an exponent take a shorter way than those with one; an
// exponent of zero must not change a bit.
TEST(NumberReader, ReadsADecimalAsWithAZeroExponent) {
    std::uint64_t state = 20240611;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 33;
    };
    for (int i = 0; i < 200000; ++i) {
        const int digits = 1 + static_cast<int>(next() % 17);
        std::string text;
        for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + next() % 10);
        const std::size_t point = next() % (text.size() + 2);
        if (point <= text.size()) text.insert(point, 1, '.');
        if (next() % 4 == 0) text.insert(0, 1, '-');
        ASSERT_EQ(Bits(Read(text)), Bits(Read(text + "e0"))) << "token \"" << text << "\"";
        std::size_t used = 0;
        qel::ReadNumber(text.data(), text.size(), &used);
        ASSERT_EQ(used, text.size()) << "token \"" << text << "\"";
    }
}

TEST(NumberReader, ReadsOnlyTheGivenLength) {
    const char text[] = "1.25;99";
    EXPECT_EQ(Bits(qel::ReadNumber(text, 4)), Bits(1.25));
    EXPECT_EQ(Bits(qel::ReadNumber(text, 2)), Bits(1.0));
}

TEST(NumberReader, IgnoresTheHostLocale) {
    // A host that switches to a locale with a decimal comma must still read
    // "0.24" as 0.24.
    const char* names[] = {"de_DE.UTF-8", "de_DE", "fr_FR.UTF-8", "German_Germany.1252"};
    std::string saved = std::setlocale(LC_ALL, nullptr);
    for (const char* name : names) {
        if (std::setlocale(LC_ALL, name) == nullptr) continue;
        EXPECT_EQ(Bits(Read("0.24")), Bits(0.24)) << name;
        EXPECT_EQ(Bits(Read("2,5")), Bits(2.0)) << name;
    }
    std::setlocale(LC_ALL, saved.c_str());
}

struct SplitCase {
    const char* value;
    int limit;
    int stored;
    double expect[10];
};

TEST(NumberReader, SplitsLikeTheStandardTokenizer) {
    const double k = 9.0;  // a slot's previous value
    const SplitCase cases[] = {
        {"1;;2", 10, 2, {1, 2, k, k, k, k, k, k, k, k}},
        {";1;2;", 10, 2, {1, 2, k, k, k, k, k, k, k, k}},
        {"1; ;2", 10, 3, {1, 0, 2, k, k, k, k, k, k, k}},
        {";;;", 10, 0, {k, k, k, k, k, k, k, k, k, k}},
        {"", 10, 0, {k, k, k, k, k, k, k, k, k, k}},
        {"1;2;3;4;5;6;7;8;9;10;11;12", 10, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"1;2;3;4;5", 4, 4, {1, 2, 3, 4, k, k, k, k, k, k}},
        {"0x10;inf;2.4d-1", 10, 3, {0, 0, 0.24, k, k, k, k, k, k, k}},
    };
    for (const SplitCase& c : cases) {
        double slots[10];
        for (double& s : slots) s = k;
        EXPECT_EQ(qel::SplitNumbers(c.value, slots, c.limit), c.stored) << c.value;
        for (int i = 0; i < 10; ++i) EXPECT_EQ(Bits(slots[i]), Bits(c.expect[i])) << c.value << " slot " << i;
    }
}

}  // namespace
