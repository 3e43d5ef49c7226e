/*
 * Builds the table of profile reads and their expected answers that the reader tests run row by
 * row. A row holds the bytes of a file, one string or integer read of it, and the result to
 * expect; small builder functions fill in what such rows share, and the group functions append
 * their rows to one vector. The first call of ProfileCases builds that vector and later calls
 * return the same one, so an index taken from its size stays good. The portable test runs a row
 * twice, directly and through a cursor, so a changed expectation binds both ways of reading.
 */
#include "reader/profile_cases.h"

#include <string_view>
#include <utility>

namespace qel::test {
namespace {

using namespace std::string_literals;
using Read = ProfileCase::Read;

// Builds a string-read row. The id becomes part of a test name, so it must be unique and hold only
// letters, digits and underscores. The file is a std::string because its length is what the reader
// is given: a text with a NUL inside needs the s suffix, or the conversion from a plain literal
// stops at that NUL. size is the buffer size passed to the read, and ret the length it must
// return, without the terminator.
ProfileCase Get(const char* id, std::string file, const char* section, const char* key,
                const char* def, int size, std::string expected, int ret) {
    // The values go by position, so a field added to ProfileCase or moved in it must be matched
    // here and in Int. The 0 and 0u after ret fill the default and the result of an integer read,
    // which a string row does not use.
    return {id,  std::move(file), Read::kString, section, key, def, size, std::move(expected),
            ret, 0,               0u,            nullptr};
}

// The common shape: key "k" of section "s" into a 128-byte buffer.
ProfileCase GetK(const char* id, std::string file, const char* def, std::string expected,
                 int ret) {
    // The rows built here expect at most 127 characters, since the terminator takes the last of
    // the 128 bytes.
    return Get(id, std::move(file), "s", "k", def, 128, std::move(expected), ret);
}

// Builds an integer-read row. The default is signed but the result unsigned, so a negative default
// is expected back modulo 2^32: -1 in row I04 becomes 4294967295.
ProfileCase Int(const char* id, std::string file, const char* section, const char* key,
                int def, unsigned expected) {
    return {id, std::move(file), Read::kInt, section, key, nullptr, 0, std::string(),
            0,  def,             expected,   nullptr};
}

// Key "k" of section "s" with default 255.
ProfileCase IntK(const char* id, std::string file, unsigned expected) {
    // No row built here expects 255 from digits in the file, so a result of 255 can only be the
    // default. That keeps "no value" (I20, 255) apart from "a value without digits" (I19, "abc",
    // 0).
    return Int(id, std::move(file), "s", "k", 255, expected);
}

// Marks a row on which the system's own reader may differ, with the reason. The expected answer
// stays in force for the portable reader, whose test does not look at this mark. The row is taken
// by value, so a call can wrap Get or GetK inside the list.
ProfileCase SkipOnSystem(ProfileCase c, const char* why) {
    c.systemSkip = why;
    return c;
}

// text as UTF-16, each code unit in the given byte order, after the
// byte-order mark when mark is set.
std::string Utf16(std::u16string_view text, bool littleEndian, bool mark) {
    // Holds raw bytes, not text: ASCII characters have a zero high byte, so NULs are normal here
    // and the length must come from size().
    std::string bytes;
    auto put = [&](char16_t unit) {
        // For U+00E9 lo is E9 and hi is 00, giving E9 00 in little-endian order and 00 E9 in
        // big-endian order.
        const char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>(unit >> 8);
        bytes += littleEndian ? lo : hi;
        bytes += littleEndian ? hi : lo;
    };
    // The mark goes through put like any other unit, so it shows the byte order by itself: FF FE
    // for little-endian, FE FF for big-endian.
    if (mark) put(u'\uFEFF');
    // Works on code units, not characters: U+1F600 arrives as the pair D83D DE00 and is written as
    // two units, which is why row U02 expects two '?'.
    for (char16_t unit : text) put(unit);
    return bytes;
}
// A plain u"" literal turned into a view ends at its first NUL, so a text with a NUL inside must
// be passed with the s suffix, as U03 does. The temporary string lives until the call has
// returned, and the bytes are copied by then.
std::string Utf16Le(std::u16string_view text) { return Utf16(text, true, true); }

// Files that several rows read.
constexpr char kBasic[] = "[s]\r\nk=v\r\n";
// The second [s] is not merged into the first: k reads "1", and j, which stands only in the
// second, gives the default.
constexpr char kDuplicates[] = "[s]\r\nk=1\r\n[t]\r\nx=0\r\n[s]\r\nk=2\r\nj=3\r\n";
// "[s" has no closing bracket and so opens no section. Both lines after it still belong to [t],
// where j reads "2" and the second k is a duplicate that loses to "1".
constexpr char kOpenHeader[] = "[t]\r\nk=1\r\n[s\r\nk=2\r\nj=2\r\n";
// The name runs to the last ']' of the line, so this section is "s]x" and not "s".
constexpr char kTwoClose[] = "[s]x]\r\nk=v\r\n";
// '#' starts no comment: the line is an entry whose key is "#k".
constexpr char kHashLine[] = "[s]\r\n#k=v\r\n";
constexpr char kSemicolon[] = "[s]\r\n;k=v\r\n";
// The header is commented out, so [t] does not exist and k stays in [s].
constexpr char kCommentedHeader[] = "[s]\r\n;[t]\r\nk=v\r\n";
constexpr char kCrOnly[] = "[s]\rk=v\rj=w\r";
// One file with three kinds of line end: LF after k=v, a lone CR after j=w, and CR LF elsewhere.
constexpr char kMixed[] = "[s]\r\nk=v\nj=w\rl=x\r\n";

// The rows are added group by group in functions of modest size: a single
// initializer holding every row made sanitizer builds with debug
// information take most of a minute to compile.

void AddMissingAndEmpty(std::vector<ProfileCase>& cases) {
    // A null default (S02) counts as an empty one. A line that is only "k" hides the later k=v
    // (S08), so the default comes back, whereas "k=" is a found, empty value (S05) and gives ""
    // instead of the default.
    cases.insert(cases.end(), {
        // ---- Empty file, missing sections and keys: the default ----
        Get("S02", kBasic, "s", "j", nullptr, 128, "", 0),
        Get("S86", kBasic, "s", "j", "", 128, "", 0),
        GetK("S09", "", "000", "000", 3),
        Get("S03", kBasic, "t", "k", "Unknown", 128, "Unknown", 7),
        Get("S04", kBasic, "s", "j", "Yes", 128, "Yes", 3),
        // A section without keys does not run on into the next one.
        GetK("S111", "[s]\r\n[t]\r\nk=v\r\n", "d", "d", 1),
        GetK("S43", "k=top\r\n[s]\r\nj=1\r\n", "d", "d", 1),
        GetK("S44", "junk line\r\n[s]\r\nk=v\r\n", "d", "v", 1),
        GetK("S65", "x\0y\r\n[s]\r\nk=v\r\n"s, "d", "v", 1),
        Get("C01", "[Model12A]\r\nMaker=MakerA\r\nName=Model 12A\r\n", "model12a", "NAME", "",
            128, "Model 12A", 9),

        // ---- Empty values and lines without '=' ----
        GetK("S05", "[s]\r\nk=\r\n", "d", "", 0),
        GetK("S06", "[s]\r\nk =   \r\n", "d", "", 0),
        GetK("S07", "[s]\r\nk\r\n", "d", "d", 1),
        GetK("S08", "[s]\r\nk\r\nk=v\r\n", "d", "d", 1),
    });
}

// Case folds for ASCII letters, but the bytes C9 and E9 do not match each other (S109). Blanks are
// dropped at both ends of a name and count inside it, so "my  sec" with two spaces does not find
// [my sec].
void AddNamesAndBlanks(std::vector<ProfileCase>& cases) {
    // In S68 the literal is split after \x1A because a hex escape takes every hex digit that
    // follows, and the 'b' would be read as part of it. The byte 1A is dropped at the end of the
    // value in S67 and kept between letters in S68, while A0 is kept even at the end (S105).
    cases.insert(cases.end(), {
        // ---- Names: case and blanks ----
        Get("S10", "[SeCtIoN]\r\nk=v\r\n", "sEcTiOn", "k", "d", 128, "v", 1),
        Get("S11", "[s]\r\nKeY=v\r\n", "s", "kEy", "d", 128, "v", 1),
        Get("S109", "[\xC9]\r\nk=v\r\n", "\xE9", "k", "d", 128, "d", 1),
        Get("S62", "[s\xB0]\r\nk=v\r\n", "s\xB0", "k", "d", 128, "v", 1),
        GetK("S12", "[  s  ]\r\nk=v\r\n", "d", "v", 1),
        GetK("S20", "[\ts\t]\r\nk=v\r\n", "d", "v", 1),
        GetK("S19", "  [s]\r\nk=v\r\n", "d", "v", 1),
        Get("S13", kBasic, "  s  ", "\tk ", "d", 128, "v", 1),
        Get("S14", "[my sec]\r\nk=v\r\n", "my sec", "k", "d", 128, "v", 1),
        Get("S15", "[my sec]\r\nk=v\r\n", "my  sec", "k", "d", 128, "d", 1),
        Get("S18", "[s]\r\nmy key=v\r\n", "s", "my key", "d", 128, "v", 1),

        // ---- Blanks around values ----
        GetK("S16", "[s]\r\n  k  =  v  w  \r\n", "d", "v  w", 4),
        GetK("S17", "[s]\r\n\tk\t=\tv\t\r\n", "d", "v", 1),
        GetK("S88", "[s]\r\nk=abc   \r\n", "d", "abc", 3),
        GetK("S103", "[s]\r\n\r\n   \r\n\t\r\nk=v\r\n", "d", "v", 1),
        GetK("S105", "[s]\r\nk=v\xA0\r\n", "d", "v\xA0", 2),
        GetK("S67", "[s]\r\nk=v\x1A", "d", "v", 1),
        GetK("S68", "[s]\r\nk=a\x1A" "b\r\n", "d", "a\x1A" "b", 3),
    });
}

// Quotes come off only as a matching pair around the whole value, so a lone quote stays (S25). The
// size rule on "abc" in quotes: without its first quote the rest is abc" with 4 characters. Size 5
// gives "abc"; size 4, exactly the rest, gives only "ab"; size 3 gives "ab" as well, but by the
// ordinary limit of size - 1.
void AddValueContent(std::vector<ProfileCase>& cases) {
    cases.insert(cases.end(), {
        // ---- What a value may hold: '=', brackets, ';' and '#' ----
        GetK("S102", "[s]\r\nk=a=b\r\n", "d", "a=b", 3),
        GetK("S104", "[s]\r\nk=[x]\r\n", "d", "[x]", 3),
        GetK("S39", "[s]\r\nk=1;2;3\r\n", "d", "1;2;3", 5),
        GetK("S40", "[s]\r\nk=1 ; note\r\n", "d", "1 ; note", 8),
        GetK("S41", "[s]\r\nk=1 # note\r\n", "d", "1 # note", 8),

        // ---- Quotes ----
        GetK("S21", "[s]\r\nk=\"v\"\r\n", "d", "v", 1),
        GetK("S22", "[s]\r\nk='v'\r\n", "d", "v", 1),
        GetK("S23", "[s]\r\nk=\"v'\r\n", "d", "\"v'", 3),
        GetK("S24", "[s]\r\nk=\"v\r\n", "d", "\"v", 2),
        GetK("S25", "[s]\r\nk=\"\r\n", "d", "\"", 1),
        GetK("S29", "[s]\r\nk=x\"v\"\r\n", "d", "x\"v\"", 4),
        GetK("S30", "[s]\r\nk=v\"\r\n", "d", "v\"", 2),
        GetK("S26", "[s]\r\nk=\"\"\r\n", "d", "", 0),
        GetK("S27", "[s]\r\nk=\"a\"b\"\r\n", "d", "a\"b", 3),
        GetK("S28", "[s]\r\nk=  \" a b \"  \r\n", "d", " a b ", 5),
        // Quotes are judged on the value as cut at its NUL.
        GetK("S116", "[s]\r\nk=\"ab\"\0x\r\n"s, "d", "ab", 2),
        // Near the buffer size the closing quote costs a character when the
        // rest (value without its first quote) is exactly size long.
        Get("S114", "[s]\r\nk=\"abc\"\r\n", "s", "k", "d", 3, "ab", 2),
        Get("S31", "[s]\r\nk=\"abc\"\r\n", "s", "k", "d", 4, "ab", 2),
        Get("S32", "[s]\r\nk=\"abc\"\r\n", "s", "k", "d", 5, "abc", 3),
        Get("S33", "[s]\r\nk=\"abcdef\"\r\n", "s", "k", "d", 4, "abc", 3),
        Get("S34", kBasic, "s", "j", "\"q\"", 128, "q", 1),
        // Trailing spaces of the default go before its quotes are judged.
        Get("S115", kBasic, "s", "j", "'q'  ", 128, "q", 1),

        // ---- Comments: ';' at the start of a line only ----
        GetK("S35", kSemicolon, "d", "d", 1),
        GetK("S36", "[s]\r\n  ;k=v\r\n", "d", "d", 1),
        SkipOnSystem(Get("S46", kSemicolon, "s", ";k", "d", 128, "d", 1),
                     "Wine keeps a ';' line as an entry named \";k\" and answers \"v\"; "
                     "Windows skips the line"),
        GetK("S37", kHashLine, "d", "d", 1),
        Get("S38", kHashLine, "s", "#k", "d", 128, "v", 1),
        GetK("S42", "[s]\r\n; c\r\n# c\r\nk=v\r\n", "d", "v", 1),
        Get("S45", kCommentedHeader, "t", "k", "d", 128, "d", 1),
        Get("S117", kCommentedHeader, "s", "k", "d", 128, "v", 1),
    });
}

// Blanks are trimmed before the cut at a NUL. In S122 the value "ab \0cd" has no blank at its end,
// so the cut leaves "ab " and the space counts towards the expected 3. In S58 the extra CR of
// "\r\r\n" merely ends one more, empty line.
void AddFileStructure(std::vector<ProfileCase>& cases) {
    // A std::string made with the s suffix, unlike the shared char arrays above, because those are
    // converted up to their first NUL and would lose "cd" and the j line.
    const std::string nulValue = "[s]\r\nk=ab\0cd\r\nj=w\r\n"s;
    cases.insert(cases.end(), {
        // ---- Duplicates: the first section and the first key win ----
        GetK("S47", "[s]\r\nk=1\r\nk=2\r\n", "d", "1", 1),
        Get("S48", kDuplicates, "s", "k", "d", 128, "1", 1),
        Get("S49", kDuplicates, "s", "j", "d", 128, "d", 1),
        Get("S50", "[s]\r\nk=1\r\n[S]\r\nk=2\r\nj=3\r\n", "S", "k", "d", 128, "1", 1),
        Get("S51", "[s]\r\nk=1\r\n[S]\r\nk=2\r\nj=3\r\n", "s", "j", "d", 128, "d", 1),

        // ---- Line ends ----
        Get("S52", "[s]\nk=v\nj=w\n", "s", "j", "d", 128, "w", 1),
        Get("S53", kCrOnly, "s", "k", "d", 128, "v", 1),
        Get("S54", kCrOnly, "s", "j", "d", 128, "w", 1),
        Get("S56", kMixed, "s", "j", "d", 128, "w", 1),
        Get("S57", kMixed, "s", "l", "d", 128, "x", 1),
        Get("S58", "[s]\r\r\nk=v\r\r\nj=w", "s", "j", "d", 128, "w", 1),
        GetK("S66", "[s]\r\nk=v", "d", "v", 1),

        // ---- Section headers ----
        GetK("S69", "[s] junk\r\nk=v\r\n", "d", "v", 1),
        GetK("S74", "[s] ; c\r\nk=v\r\n", "d", "v", 1),
        Get("S70", kTwoClose, "s]x", "k", "d", 128, "v", 1),
        Get("S71", kTwoClose, "s", "k", "d", 128, "d", 1),
        Get("S72", kOpenHeader, "s", "k", "d", 128, "d", 1),
        Get("S73", kOpenHeader, "t", "j", "d", 128, "2", 1),
        Get("S119", kOpenHeader, "t", "k", "d", 128, "1", 1),
        GetK("S108", "[]\r\nk=v\r\n[s]\r\nk=w\r\n", "d", "w", 1),

        // ---- NUL bytes: the line is split first, then names and values end at the NUL ----
        Get("S63", nulValue, "s", "k", "d", 128, "ab", 2),
        Get("S64", nulValue, "s", "j", "d", 128, "w", 1),
        GetK("S121", "[s]\r\nk\0x=v\r\n"s, "d", "v", 1),
        GetK("S122", "[s]\r\nk=ab \0cd\r\n"s, "d", "ab ", 3),
        GetK("S120", "[s\0x]\r\nk=v\r\n"s, "d", "v", 1),
    });
}

// A UTF-8 mark spoils only the line it stands on: the header is lost in S59 and found in S123,
// where a line break follows the mark. UTF-16 is recognised by its mark, so the same text without
// one (S96) finds no section. Conversion to single bytes comes last: in U04 the U+3000 has already
// escaped trimming when it turns into a space, hence "a " with length 2.
void AddEncodings(std::vector<ProfileCase>& cases) {
    cases.insert(cases.end(), {
        // ---- Encodings ----
        GetK("S61", "[s]\r\nk=\xC3\xA9\xB0\xFF\x81\r\n", "d", "\xC3\xA9\xB0\xFF\x81", 5),
        SkipOnSystem(GetK("S59", "\xEF\xBB\xBF[s]\r\nk=v\r\n", "d", "d", 1),
                     "Wine drops a UTF-8 byte-order mark; Windows keeps it in front of the "
                     "first line, so the header there is not found"),
        SkipOnSystem(GetK("S60", "\xEF\xBB\xBF\r\n[s]\r\nk=\xC3\xA9\r\n", "d", "\xC3\xA9", 2),
                     "Wine decodes a file with a UTF-8 byte-order mark as UTF-8 (\"\\xE9\"); "
                     "Windows returns the bytes"),
        GetK("S123", "\xEF\xBB\xBF\r\n[s]\r\nk=v\r\n", "d", "v", 1),
        GetK("S95", Utf16Le(u"[s]\r\nk=v\u00E9\r\n"), "d", "v\xE9", 2),
        GetK("S124", Utf16(u"[s]\r\nk=v\u00E9\r\n", false, true), "d", "v\xE9", 2),
        GetK("S96", Utf16(u"[s]\r\nk=v\r\n", true, false), "d", "d", 1),
        // Characters outside code page 1252 come back as their best fit, or '?'.
        GetK("U01", Utf16Le(u"[s]\r\nk=\u20AC\u0160\u0100\uFF11\u4E2D\r\n"), "d",
             "\x80\x8A" "A1?", 5),
        GetK("U02", Utf16Le(u"[s]\r\nk=\U0001F600\r\n"), "d", "??", 2),
        GetK("U03", Utf16Le(u"[s]\r\nk=ab\0cd\r\n"s), "d", "ab", 2),
        // Structure is read from the UTF-16 text, not from its best fit:
        // U+3000 is no blank, U+FF1D no '=', U+FF02 no quote, U+0100 no 'A'.
        GetK("U04", Utf16Le(u"[s]\r\nk=a\u3000\r\n"), "d", "a ", 2),
        GetK("U05", Utf16Le(u"[s]\r\nk\uFF1Dv=w\r\n"), "d", "d", 1),
        GetK("U06", Utf16Le(u"[s]\r\nk=\uFF02ab\uFF02\r\n"), "d", "\"ab\"", 4),
        Get("U07", Utf16Le(u"[s]\r\n\u0100=v\r\n"), "s", "A", "d", 128, "d", 1),
    });
}

// A value of size - 1 characters fits whole and one of size loses its last: at size 20, 19
// characters return 19 (S78) and 20 also return 19 (S79). Size 1 leaves room for the terminator
// alone; at size 0 the test checks that no byte is written. A default loses trailing spaces but
// not tabs or leading spaces, and one made only of spaces keeps a single one (S85).
void AddSizes(std::vector<ProfileCase>& cases) {
    const std::string big100k(100000, 'x');
    const std::string big1m(1500000, 'y');
    // The elements of an initializer list are const, so insert copies each row, the text of 1.5
    // million characters included.
    cases.insert(cases.end(), {
        // ---- Long lines ----
        Get("S92", "[s]\r\nbig=" + big100k + "\r\nk=v\r\n", "s", "big", "d", 128,
            std::string(127, 'x'), 127),
        GetK("S93", "[s]\r\nbig=" + big100k + "\r\nk=v\r\n", "d", "v", 1),
        GetK("S94", "[s]\r\n" + big100k + "\r\nk=v\r\n", "d", "v", 1),
        GetK("S125", "[s]\r\nk=" + big1m + "\r\n", "d", std::string(127, 'y'), 127),

        // ---- Buffer sizes: at most size - 1 characters ----
        GetK("S75", "[s]\r\nk=" + std::string(127, 'a') + "\r\n", "d", std::string(127, 'a'), 127),
        GetK("S76", "[s]\r\nk=" + std::string(128, 'a') + "\r\n", "d", std::string(127, 'a'), 127),
        GetK("S77", "[s]\r\nk=" + std::string(200, 'a') + "\r\n", "d", std::string(127, 'a'), 127),
        Get("S126", "[s]\r\nk=" + std::string(18, 'b') + "\r\n", "s", "k", "d", 20,
            std::string(18, 'b'), 18),
        Get("S78", "[s]\r\nk=" + std::string(19, 'b') + "\r\n", "s", "k", "d", 20,
            std::string(19, 'b'), 19),
        Get("S79", "[s]\r\nk=" + std::string(20, 'b') + "\r\n", "s", "k", "d", 20,
            std::string(19, 'b'), 19),
        Get("S80", "[s]\r\nk=" + std::string(25, 'b') + "\r\n", "s", "k", "d", 20,
            std::string(19, 'b'), 19),
        Get("S81", kBasic, "s", "j", "abcdefghijklmnopqrstuvwxyz0123", 20, "abcdefghijklmnopqrs",
            19),
        Get("S89", kBasic, "s", "k", "d", 1, "", 0),
        Get("S127", kBasic, "s", "k", "d", 0, "", 0),
        SkipOnSystem(Get("S128", "[s]\r\nk=\"\"\r\n", "s", "k", "d", 1, "", 0),
                     "Wine's copy writes a NUL in front of its own buffer here"),

        // ---- The default's own rules ----
        Get("S82", kBasic, "s", "j", "Yes   ", 128, "Yes", 3),
        Get("S83", kBasic, "s", "j", "  Yes", 128, "  Yes", 5),
        Get("S84", kBasic, "s", "j", "Yes\t", 128, "Yes\t", 4),
        Get("S85", kBasic, "s", "j", "   ", 128, " ", 1),
    });
}

// Blanks and control bytes before the number are skipped, but A0 is not (I50). After an optional
// sign, digits count up to the first character that does not fit the base: "0b102" reads "10" and
// gives 2, and "0X1f" stops after its 0. No digits at all gives 0. Overflow wraps: 99999999999 -
// 23 * 4294967296 = 1215752191. The sign is applied modulo 2^32 too, so -5 gives 4294967291.
void AddIntegers(std::vector<ProfileCase>& cases) {
    // 27 zeros and two digits make exactly the 29 characters that count, so "12" is read whole
    // (I36) and "012" only as far as "01", giving 1 (I37). With quotes (I53) the rest after the
    // first quote is 27 + 2 + 1 = 30 long, equal to the size, so 28 characters remain and the 2 is
    // lost.
    const std::string zeros27(27, '0');
    cases.insert(cases.end(), {
        // ---- Integer reads: missing or empty gives the default ----
        Int("I01", kBasic, "s", "j", 255, 255u),
        Int("I02", kBasic, "s", "j", 0, 0u),
        Int("I03", kBasic, "t", "k", 1, 1u),
        Int("I04", kBasic, "s", "j", -1, 4294967295u),
        IntK("I20", "[s]\r\nk=\r\n", 255u),
        IntK("I21", "[s]\r\nk=   \r\n", 255u),
        IntK("I22", "[s]\r\nk\r\nk=5\r\n", 255u),
        IntK("I57", "[s]\r\nk=\"\"\r\n", 255u),

        // ---- Integer reads: blanks, quotes and signs ----
        IntK("I05", "[s]\r\nk=12\r\n", 12u),
        IntK("I06", "[s]\r\nk=   12\r\n", 12u),
        IntK("I07", "[s]\r\nk=\" 12\"\r\n", 12u),
        IntK("I30", "[s]\r\nk=\"7\"\r\n", 7u),
        IntK("I42", "[s]\r\nk=\"\t9\"\r\n", 9u),
        IntK("I48", "[s]\r\nk=\x1F" "4\r\n", 4u),
        IntK("I49", "[s]\r\nk=\x01\x02" "7\r\n", 7u),
        IntK("I50", "[s]\r\nk=\xA0" "7\r\n", 0u),
        IntK("I08", "[s]\r\nk=+5\r\n", 5u),
        IntK("I09", "[s]\r\nk=-5\r\n", 4294967291u),
        IntK("I41", "[s]\r\nk=-\r\n", 0u),
        IntK("I31", "[s]\r\nk=- 5\r\n", 0u),
        IntK("I47", "[s]\r\nk=+ 5\r\n", 0u),
        IntK("I32", "[s]\r\nk=+-5\r\n", 0u),

        // ---- Integer reads: leading digits count ----
        IntK("I18", "[s]\r\nk=12abc\r\n", 12u),
        IntK("I29", "[s]\r\nk=1;2;3\r\n", 1u),
        IntK("I33", "[s]\r\nk=1.5\r\n", 1u),
        IntK("I34", "[s]\r\nk=1e3\r\n", 1u),
        IntK("I19", "[s]\r\nk=abc\r\n", 0u),

        // ---- Integer reads: prefixes (lowercase only) ----
        IntK("I10", "[s]\r\nk=0x10\r\n", 16u),
        IntK("I44", "[s]\r\nk=0x1F\r\n", 31u),
        IntK("I45", "[s]\r\nk=0xFFFFFFFF\r\n", 4294967295u),
        IntK("I46", "[s]\r\nk=0x100000001\r\n", 1u),
        IntK("I16", "[s]\r\nk=-0x10\r\n", 4294967280u),
        IntK("I11", "[s]\r\nk=0X1f\r\n", 0u),
        IntK("I17", "[s]\r\nk=0x\r\n", 0u),
        IntK("I14", "[s]\r\nk=0b101\r\n", 5u),
        IntK("I51", "[s]\r\nk=0b102\r\n", 2u),
        IntK("I15", "[s]\r\nk=0o17\r\n", 15u),
        IntK("I52", "[s]\r\nk=0o78\r\n", 7u),
        IntK("I12", "[s]\r\nk=010\r\n", 10u),
        IntK("I13", "[s]\r\nk=08\r\n", 8u),
        IntK("I43", "[s]\r\nk=000\r\n", 0u),
        IntK("I35", "[s]\r\nk=-0\r\n", 0u),

        // ---- Integer reads: wrapping modulo 2^32 ----
        IntK("I23", "[s]\r\nk=4294967296\r\n", 0u),
        IntK("I24", "[s]\r\nk=4294967297\r\n", 1u),
        IntK("I25", "[s]\r\nk=-4294967297\r\n", 4294967295u),
        IntK("I26", "[s]\r\nk=2147483648\r\n", 2147483648u),
        IntK("I27", "[s]\r\nk=99999999999\r\n", 1215752191u),
        IntK("I28", "[s]\r\nk=4294967295\r\n", 4294967295u),

        // ---- Integer reads: only the first 29 characters count ----
        IntK("I36", "[s]\r\nk=" + zeros27 + "12\r\n", 12u),
        IntK("I37", "[s]\r\nk=" + zeros27 + "012\r\n", 1u),
        IntK("I38", "[s]\r\nk=" + zeros27 + "0012\r\n", 0u),
        IntK("I39", "[s]\r\nk=123456789012345678901234567890123\r\n", 1849262357u),
        // The quoted value loses a digit to the closing-quote rule at size 30.
        IntK("I53", "[s]\r\nk=\"" + zeros27 + "12\"\r\n", 1u),

        // ---- Integer reads of UTF-16 files: digits are ASCII digits only ----
        IntK("U08", Utf16Le(u"[s]\r\nk=12\r\n"), 12u),
        IntK("U09", Utf16Le(u"[s]\r\nk=\uFF11\r\n"), 0u),
        IntK("U10", Utf16Le(u"[s]\r\nk=\u3000" u"5\r\n"), 0u),
        IntK("U11", Utf16Le(u"[s]\r\nk=1\uFF12\r\n"), 1u),
    });
}

// The order of these calls sets the index of a row. Rows share no state and tests take their names
// from the ids, so groups can change places without changing a result.
std::vector<ProfileCase> MakeCases() {
    std::vector<ProfileCase> cases;
    AddMissingAndEmpty(cases);
    AddNamesAndBlanks(cases);
    AddValueContent(cases);
    AddFileStructure(cases);
    AddEncodings(cases);
    AddSizes(cases);
    AddIntegers(cases);
    return cases;
}

}  // namespace

// Returns a reference to the one table, valid until the program's static objects are destroyed.
const std::vector<ProfileCase>& ProfileCases() {
    // A static inside the function is built on the first call, by one thread only, so the table is
    // ready even for a caller that runs while the statics of another file are being initialized.
    static const std::vector<ProfileCase> cases = MakeCases();
    return cases;
}

}  // namespace qel::test
