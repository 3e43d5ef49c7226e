// Name keys: whitespace removal, ASCII-only case folding, and the cut that
// search keys make before the blanks go.
#include "base/ascii.h"
#include "catalogue/names.h"
#include "catalogue/records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using qel::MakeSearchKey;
using qel::NamesEqual;
using qel::StripWhitespace;

std::string Strip(std::string s) {
    s.push_back('\0');
    return StripWhitespace(&s[0]);
}

TEST(NameKeys, StripWhitespaceRemovesExactlyTheBlankBytes) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {" Model 12\tA ", "Model12A"},
        {"", ""},
        {" \t \t", ""},
        {"\x08\x09\x0a\x0b\x0c\x0d x", "x"},
        {"a\xa0"
         "b",
         "a\xa0"
         "b"},                  // no-break space stays
        {"a\x07\x0e\x1f b", "a\x07\x0e\x1f" "b"},  // other control bytes stay
        {"\x85x\xff", "\x85x\xff"},
    };
    for (const Case& c : cases) EXPECT_EQ(Strip(c.in), c.out) << "input: " << c.in;
}

TEST(NameKeys, NamesEqualFoldsOnlyAsciiLetters) {
    EXPECT_TRUE(NamesEqual("model12a", "MODEL12A"));
    EXPECT_TRUE(NamesEqual("", ""));
    EXPECT_FALSE(NamesEqual("mod\xe8le", "MOD\xc8LE"));  // only A-Z fold
    EXPECT_FALSE(NamesEqual("Model12", "Model12A"));
    EXPECT_FALSE(NamesEqual("Model12A", "Model12"));
    EXPECT_FALSE(NamesEqual("[", "{"));  // '[' is 'Z'+1, '{' is 'z'+1
    EXPECT_FALSE(NamesEqual("@", "`"));
}

// The hash the tables find names by folds case eight bytes at a time: it
// must fold each byte as FoldAscii does, in every place of a word, and so
// give names that differ only in ASCII case one hash.
TEST(NameKeys, FoldedHashFoldsEveryByteAsOneByOne) {
    for (int place = 0; place < 8; ++place) {
        for (int byte = 0; byte < 256; ++byte) {
            std::uint64_t word = 0x5A615B4060417A7Bu;  // Z a [ @ ` A z {
            word &= ~(std::uint64_t{0xFF} << (8 * place));
            word |= static_cast<std::uint64_t>(byte) << (8 * place);
            std::uint64_t folded = 0;
            for (int b = 0; b < 8; ++b) {
                const auto c = static_cast<unsigned char>(word >> (8 * b));
                folded |= static_cast<std::uint64_t>(qel::FoldAscii(c)) << (8 * b);
            }
            ASSERT_EQ(qel::FoldAsciiWord(word), folded) << "byte " << byte << " in place " << place;
        }
    }
    std::uint64_t state = 7;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned>(state >> 33);
    };
    for (int i = 0; i < 20000; ++i) {
        std::string a(next() % 41, '\0');
        for (char& c : a) c = static_cast<char>(next() % 256);
        std::string b = a;
        for (char& c : b) {
            if (next() % 2 == 0) continue;
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        ASSERT_TRUE(qel::EqualFolded(a, b));
        ASSERT_EQ(qel::HashFolded(a), qel::HashFolded(b)) << "length " << a.size();
    }
}

// Names are compared a word at a time, the words overlapping for lengths
// that are not a multiple of one: a byte that differs anywhere, at any
// length, must still tell the names apart, and a case change alone must not.
TEST(NameKeys, FoldedComparisonSeesEveryByteAtEveryLength) {
    for (std::size_t length = 1; length <= 24; ++length) {
        const std::string a = std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ").substr(0, length);
        for (std::size_t place = 0; place < length; ++place) {
            std::string other = a, lower = a;
            other[place] = '0';
            lower[place] = static_cast<char>(lower[place] - 'A' + 'a');
            ASSERT_FALSE(qel::EqualFolded(a, other)) << "length " << length << ", byte " << place;
            ASSERT_TRUE(qel::EqualFolded(a, lower)) << "length " << length << ", byte " << place;
        }
    }
}

TEST(NameKeys, SearchKeyCutsBeforeStripping) {
    struct Case {
        const char* in;
        int limit;
        const char* key;
    } cases[] = {
        {"A B C D E F G H I J K L", 20, "ABCDEFGHIJ"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 20, "ABCDEFGHIJKLMNOPQRS"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 40, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"model 12 a", 20, "model12a"},
        {"   ", 20, ""},
        {"", 40, ""},
    };
    for (const Case& c : cases) {
        char buffer[40];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_STREQ(MakeSearchKey(c.in, c.limit, buffer), c.key) << c.in << " / " << c.limit;
    }
}

TEST(NameKeys, SearchKeyReadsNoMoreThanTheLimit) {
    // 20 bytes with no terminator: the search key must not look further.
    const char unterminated[20] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J',
                                   'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T'};
    char buffer[20];
    EXPECT_STREQ(MakeSearchKey(unterminated, 20, buffer), "ABCDEFGHIJKLMNOPQRS");
}

TEST(NameKeys, FieldKeyUsesTheWholeWidth) {
    const char full[20] = {'A', 'B', 'C', 'D', 'E', ' ', 'F', 'G', 'H', 'I',
                           'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S'};
    char key[21];
    qel::MakeFieldKey(full, sizeof full, key);
    EXPECT_STREQ(key, "ABCDEFGHIJKLMNOPQRS");
    const char twenty[21] = "ABCDEFGHIJKLMNOPQRST";
    qel::MakeFieldKey(twenty, 20, key);
    EXPECT_STREQ(key, "ABCDEFGHIJKLMNOPQRST");  // 20 characters: no search by name finds it
}

TEST(NameKeys, CopyCutZeroFillsTheCutAndLeavesTheRest) {
    char field[10];
    std::memset(field, '#', sizeof field);
    qel::CopyCut(field, "abc", 8);
    EXPECT_EQ(std::string(field, 10), std::string("abc\0\0\0\0\0##", 10));
    qel::CopyCut(field, "abcdefghijk", 8);
    EXPECT_EQ(std::string(field, 10), std::string("abcdefgh##", 10));
}

}  // namespace
