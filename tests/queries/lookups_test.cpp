// Receiver lookups by id, by name, by name or alias and by old id, through
// the exported functions of the built library. Every answer is compared
// whole against the record the file describes, and every miss must leave
// the caller's record exactly as it was.
#include "queries/fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qeltest::Catalogue;
using qeltest::Filled;
using qeltest::Lib;
using qeltest::Rx;
using qeltest::SameBytes;
using qeltest::Untouched;

constexpr int kNone = -1;  // a row that must find nothing

// An alias that just fits a search key (39 characters) and one that never
// can (40 characters: the longest search key keeps 39).
const std::string kAlias39 = "N" + std::string(38, '9');
const std::string kAlias40 = "F" + std::string(39, '4');

// Receivers chosen so that each lookup rule has a receiver that only that
// rule finds or misses. Written with CRLF line ends.
const std::string kLookupIni =
    "[Receivers]\n"
    "0=Model12A\n"
    "1=Model 12B\n"
    "2=TwinA\n"
    "3=TwinB\n"
    "4=Plain1\n"
    "5=Plain2\n"
    "6=Quiet\n"
    "7=Early\n"
    "8=Late\n"
    "9=Gappy\n"
    "10=ABCDE FGHIJKLMNOPQRSTUVW\n"
    "11=Twenty0123456789ABCD\n"
    "12=LongAliases\n"
    "13=Mod\xE8le\n"
    "14=MODEL 12A\n"
    "15=Minus\n"
    "16=Model[1]\n"
    "\n"
    "[Manufacturers]\n"
    "0=MakerA\n"
    "1=MakerB\n"
    "\n"
    "[Model12A]\n"
    "RxId=12\n"
    "OldRxId=3\n"
    "AliasN=2\n"
    "Alias0=Twelve A\n"
    "Alias1=M12A\n"
    "Manufacturer=maker b\n"
    "L2=no\n"
    "Parms=1;2;3\n"
    "[Model 12B]\n"
    "RxId=13\n"
    "[TwinA]\n"
    "RxId=20\n"
    "[TwinB]\n"
    "RxId=20\n"
    "[Quiet]\n"
    "RxId=21\n"
    "Enabled=No\n"
    "AliasN=1\n"
    "Alias0=Hush\n"
    "[Early]\n"
    "RxId=30\n"
    "AliasN=1\n"
    "Alias0=Late\n"
    "[Late]\n"
    "RxId=31\n"
    "[Gappy]\n"
    "RxId=32\n"
    "AliasN=3\n"
    "Alias1=.Dotted\n"
    "Alias2=Gap Two\n"
    "Alias3=Beyond\n"
    "[ABCDE FGHIJKLMNOPQRS]\n"
    "RxId=40\n"
    "[Twenty0123456789ABCD]\n"
    "RxId=41\n"
    "[LongAliases]\n"
    "RxId=42\n"
    "AliasN=2\n"
    "Alias0=" + kAlias39 + "\n"
    "Alias1=" + kAlias40 + "\n"
    "[Mod\xE8le]\n"
    "RxId=43\n"
    "[MODEL 12A]\n"
    "RxId=44\n"
    "[Minus]\n"
    "RxId=65535\n"
    "[Model[1]]\n"
    "RxId=45\n";

// The same receivers as the loader must store them, by list position.
std::vector<ReceiverEntry> LookupReceivers() {
    return {
        Rx("Model12A").Id(12).OldId(3).AliasCount(2).Maker(1, "maker b").NoL2().Parms({1, 2, 3}),
        Rx("Model 12B").Id(13),
        Rx("TwinA").Id(20),
        Rx("TwinB").Id(20),
        Rx("Plain1"),
        Rx("Plain2"),
        Rx("Quiet").Id(21).Disabled().AliasCount(1),
        Rx("Early").Id(30).AliasCount(1),
        Rx("Late").Id(31),
        Rx("Gappy").Id(32).AliasCount(3),
        Rx("ABCDE FGHIJKLMNOPQRS").Id(40),
        Rx("Twenty0123456789ABCD").Id(41),  // fills the field: no terminator
        Rx("LongAliases").Id(42).AliasCount(2),
        Rx("Mod\xE8le").Id(43),
        Rx("MODEL 12A").Id(44),
        Rx("Minus").Id(-1),
        Rx("Model[1]").Id(45),
    };
}

class LookupsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(catalogue_.Load(), 0); }

    // Checks one answer: the result, and the whole record it left behind.
    void Expect(int result, ReceiverEntry& got, int wantResult, int wantReceiver) const {
        EXPECT_EQ(result, wantResult);
        if (wantReceiver == kNone) {
            EXPECT_TRUE(Untouched(got));
        } else {
            EXPECT_TRUE(SameBytes(receivers_[static_cast<std::size_t>(wantReceiver)], got))
                << "expected receiver " << wantReceiver;
        }
    }

    Catalogue catalogue_{kLookupIni, /*crlf=*/true};
    std::vector<ReceiverEntry> receivers_ = LookupReceivers();
};

struct TextCase {
    std::string text;
    int result;
    int receiver;  // list position, or kNone
};

// ---- By id -------------------------------------------------------------------

TEST_F(LookupsTest, ById) {
    const struct {
        short id;
        int result;
        int receiver;
    } cases[] = {
        {12, QEL_FOUND, 0},
        {13, QEL_FOUND, 1},
        {20, QEL_FOUND, 2},   // shared: the first in list order
        {255, QEL_FOUND, 4},  // no RxId key: the default, shared too
        {21, QEL_DISABLED, 6},
        {-1, QEL_FOUND, 15},
        {0, QEL_NOT_FOUND, kNone},
        {999, QEL_NOT_FOUND, kNone},
        {3, QEL_NOT_FOUND, kNone},  // an old id is not an id
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id));
        ReceiverEntry got = Filled<ReceiverEntry>();
        Expect(Lib().GetReceiverEntryById(c.id, &got), got, c.result, c.receiver);
    }
}

// ---- By name -------------------------------------------------------------------

TEST_F(LookupsTest, ByNameMatchesTheNameKeyOfAtMost19Characters) {
    const TextCase cases[] = {
        {"Model12A", QEL_FOUND, 0},
        {"model 12 a", QEL_FOUND, 0},
        {"MODEL12A", QEL_FOUND, 0},  // also the key of "MODEL 12A": the first wins
        {"\b\t\n\v\f\r Model12A \t", QEL_FOUND, 0},
        {"Model12", QEL_NOT_FOUND, kNone},
        {"Model12AB", QEL_NOT_FOUND, kNone},
        {"model12b", QEL_FOUND, 1},  // the stored name has a blank
        {"Quiet", QEL_DISABLED, 6},
        {"Twelve A", QEL_NOT_FOUND, kNone},  // aliases do not count here
        {"Hush", QEL_NOT_FOUND, kNone},
        {"Late", QEL_FOUND, 8},
        // The name was cut to "ABCDE FGHIJKLMNOPQRS", whose key has 19
        // characters; the full name cut to 19 leaves only 18 of them.
        {"ABCDEFGHIJKLMNOPQRS", QEL_FOUND, 10},
        {"abcdefghijklmnopqrsXYZ", QEL_FOUND, 10},
        {"ABCDE FGHIJKLMNOPQRSTUVW", QEL_NOT_FOUND, kNone},
        {"ABCDE FGHIJKLMNOPQRS", QEL_NOT_FOUND, kNone},
        // A key of 20 characters is out of reach of a 19-character search.
        {"Twenty0123456789ABCD", QEL_NOT_FOUND, kNone},
        {"Twenty0123456789ABC", QEL_NOT_FOUND, kNone},
        // Only A to Z fold; no other byte is a blank or a letter.
        {"mod\xE8le", QEL_FOUND, 13},
        {"MOD\xC8LE", QEL_NOT_FOUND, kNone},
        {"Model12A\xA0", QEL_NOT_FOUND, kNone},
        {"MODEL[1]", QEL_FOUND, 16},
        {"model{1}", QEL_NOT_FOUND, kNone},
        // No receiver here has an empty name key.
        {"", QEL_NOT_FOUND, kNone},
        {" \t ", QEL_NOT_FOUND, kNone},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE("name \"" + c.text + "\"");
        ReceiverEntry got = Filled<ReceiverEntry>();
        Expect(Lib().GetReceiverEntryByName(c.text.c_str(), &got), got, c.result, c.receiver);
    }
}

// ---- By name or alias -------------------------------------------------------------

TEST_F(LookupsTest, ByNameOrAliasTriesEachReceiversNameThenItsAliases) {
    const TextCase cases[] = {
        {"Model12A", QEL_FOUND, 0},
        {"model 12 a", QEL_FOUND, 0},
        {"twelve a", QEL_FOUND, 0},
        {"TWELVEA", QEL_FOUND, 0},
        {"m12a", QEL_FOUND, 0},
        {"Model12", QEL_NOT_FOUND, kNone},
        {"model12b", QEL_FOUND, 1},
        {"hush", QEL_DISABLED, 6},
        // Early's alias comes before Late's own name.
        {"Late", QEL_FOUND, 7},
        // Alias2 is found although Alias0 does not exist; a value starting
        // with "." was never an alias, and Alias3 lies beyond AliasN.
        {"gap two", QEL_FOUND, 9},
        {".Dotted", QEL_NOT_FOUND, kNone},
        {"Dotted", QEL_NOT_FOUND, kNone},
        {"Beyond", QEL_NOT_FOUND, kNone},
        {"ABCDEFGHIJKLMNOPQRS", QEL_FOUND, 10},
        {"ABCDE FGHIJKLMNOPQRSTUVW", QEL_NOT_FOUND, kNone},
        // The 20-character name key is within reach of a 39-character search.
        {"Twenty0123456789ABCD", QEL_FOUND, 11},
        {"twenty 0123456789 abcd", QEL_FOUND, 11},
        {"Twenty0123456789ABCDE", QEL_NOT_FOUND, kNone},
        {"Twenty0123456789ABC", QEL_NOT_FOUND, kNone},
        {kAlias39, QEL_FOUND, 12},
        {kAlias39 + "XYZ", QEL_FOUND, 12},  // cut to 39 before the comparison
        {kAlias40, QEL_NOT_FOUND, kNone},
        {kAlias40.substr(0, 39), QEL_NOT_FOUND, kNone},
        {"MOD\xC8LE", QEL_NOT_FOUND, kNone},
        {"MODEL[1]", QEL_FOUND, 16},
        {"model{1}", QEL_NOT_FOUND, kNone},
        {"", QEL_NOT_FOUND, kNone},
        {"\t\t", QEL_NOT_FOUND, kNone},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE("name or alias \"" + c.text + "\"");
        ReceiverEntry got = Filled<ReceiverEntry>();
        Expect(Lib().GetReceiverEntryByNameOrAlias(c.text.c_str(), &got), got, c.result,
               c.receiver);
    }
}

// The search text is read only as far as its limit: a caller may pass a
// buffer with no terminator within the first 20 (or 40) bytes. The buffers
// are heap blocks of exactly that size, so a read past them shows under
// AddressSanitizer.
TEST_F(LookupsTest, SearchTextIsReadNoFurtherThanItsLimit) {
    std::vector<char> name(20, ' ');
    std::memcpy(name.data(), "Plain2", 6);
    ReceiverEntry got = Filled<ReceiverEntry>();
    Expect(Lib().GetReceiverEntryByName(name.data(), &got), got, QEL_FOUND, 5);

    std::vector<char> text(40, ' ');
    std::memcpy(text.data(), "Hush", 4);
    got = Filled<ReceiverEntry>();
    Expect(Lib().GetReceiverEntryByNameOrAlias(text.data(), &got), got, QEL_DISABLED, 6);
}

// An empty or all-blank search text is a key like any other: it finds the
// first receiver listed with an empty or all-blank name.
TEST(LookupsEmptyName, EmptyTextFindsTheFirstReceiverWithAnEmptyNameKey) {
    Catalogue catalogue(
        "[Receivers]\n"
        "0=Model12A\n"
        "1=\"   \"\n"
        "2=\n"
        "3=Named\n"
        "[Manufacturers]\n"
        "0=MakerA\n");
    ASSERT_EQ(catalogue.Load(), 0);
    const ReceiverEntry blank = Rx("   ");
    for (const char* text : {"", " ", "\t \r\n"}) {
        SCOPED_TRACE(std::string("text \"") + text + "\"");
        ReceiverEntry got = Filled<ReceiverEntry>();
        EXPECT_EQ(Lib().GetReceiverEntryByName(text, &got), QEL_FOUND);
        EXPECT_TRUE(SameBytes(blank, got));
        got = Filled<ReceiverEntry>();
        EXPECT_EQ(Lib().GetReceiverEntryByNameOrAlias(text, &got), QEL_FOUND);
        EXPECT_TRUE(SameBytes(blank, got));
    }
}

// ---- By old id ----------------------------------------------------------------------

// Receivers of the home manufacturer (MakerB, id 1, unless the file says
// otherwise), of another manufacturer, and of none that is listed.
const char kOldIdReceivers[] =
    "[Receivers]\n"
    "0=HomeNoL2\n"
    "1=HomeL2\n"
    "2=ForeignL2\n"
    "3=StrayL2\n"
    "4=HomeL2b\n"
    "5=HomeL2c\n"
    "6=HomeNoL2c\n"
    "7=HomeQuiet\n"
    "8=ZeroMaker\n"
    "9=HomeMinus\n"
    "[HomeNoL2]\n"
    "RxId=100\nOldRxId=7\nL2=No\nManufacturer=MakerB\n"
    "[HomeL2]\n"
    "RxId=101\nOldRxId=7\nManufacturer=MakerB\n"
    "[ForeignL2]\n"
    "RxId=102\nOldRxId=9\nManufacturer=MakerC\n"
    "[StrayL2]\n"
    "RxId=103\nOldRxId=9\nManufacturer=Nobody\n"
    "[HomeL2b]\n"
    "RxId=104\nOldRxId=9\nManufacturer=MakerB\n"
    "[HomeL2c]\n"
    "RxId=105\nOldRxId=8\nManufacturer=MakerB\n"
    "[HomeNoL2c]\n"
    "RxId=106\nOldRxId=8\nL2=No\nManufacturer=MakerB\n"
    "[HomeQuiet]\n"
    "RxId=107\nOldRxId=11\nEnabled=No\nManufacturer=MakerB\n"
    "[ZeroMaker]\n"
    "RxId=108\nOldRxId=12\nManufacturer=MakerA\n"
    "[HomeMinus]\n"
    "RxId=109\nOldRxId=65535\nManufacturer=MakerB\n";

std::vector<ReceiverEntry> OldIdReceivers() {
    return {
        Rx("HomeNoL2").Id(100).OldId(7).NoL2().Maker(1, "MakerB"),
        Rx("HomeL2").Id(101).OldId(7).Maker(1, "MakerB"),
        Rx("ForeignL2").Id(102).OldId(9).Maker(2, "MakerC"),
        Rx("StrayL2").Id(103).OldId(9).Maker(0, "Nobody"),
        Rx("HomeL2b").Id(104).OldId(9).Maker(1, "MakerB"),
        Rx("HomeL2c").Id(105).OldId(8).Maker(1, "MakerB"),
        Rx("HomeNoL2c").Id(106).OldId(8).NoL2().Maker(1, "MakerB"),
        Rx("HomeQuiet").Id(107).OldId(11).Disabled().Maker(1, "MakerB"),
        Rx("ZeroMaker").Id(108).OldId(12).Maker(0, "MakerA"),
        Rx("HomeMinus").Id(109).OldId(-1).Maker(1, "MakerB"),
    };
}

TEST(LookupsByOldId, HomeManufacturerAndL2ChooseTheReceiver) {
    struct Row {
        short oldId;
        int wantL2;
        int result;
        int receiver;
    };
    // The rows for home manufacturer 1, whether the file says so or not.
    const std::vector<Row> homeOne = {
        {7, 0, QEL_FOUND, 0},
        {7, 1, QEL_FOUND, 1},  // skips HomeNoL2, listed first
        {7, -1, QEL_FOUND, 1}, // any non-zero wants L2
        {8, 0, QEL_FOUND, 6},  // skips HomeL2c, listed first
        {8, 1, QEL_FOUND, 5},
        {9, 1, QEL_FOUND, 4},  // past another maker's and an unlisted maker's
        {9, 0, QEL_NOT_FOUND, kNone},
        {11, 1, QEL_DISABLED, 7},
        {11, 0, QEL_NOT_FOUND, kNone},
        {12, 1, QEL_NOT_FOUND, kNone},  // MakerA has id 0
        {-1, 1, QEL_FOUND, 9},
        {100, 1, QEL_NOT_FOUND, kNone},  // an id is not an old id
        {255, 1, QEL_NOT_FOUND, kNone},
    };
    const struct {
        const char* homeLine;
        std::vector<Row> rows;
    } homes[] = {
        {"Corvane=1\n", homeOne},
        {"", homeOne},  // no key: home is 1
        // With home 0, an unlisted maker's receivers (id 0) are home ones,
        // as are those of the manufacturer with key 0.
        {"Corvane=0\n",
         {{9, 1, QEL_FOUND, 3},
          {12, 1, QEL_FOUND, 8},
          {7, 0, QEL_NOT_FOUND, kNone},
          {7, 1, QEL_NOT_FOUND, kNone},
          {11, 1, QEL_NOT_FOUND, kNone}}},
        {"Corvane=2\n", {{9, 1, QEL_FOUND, 2}, {7, 1, QEL_NOT_FOUND, kNone}}},
    };
    const std::vector<ReceiverEntry> receivers = OldIdReceivers();
    for (const auto& home : homes) {
        SCOPED_TRACE(std::string("home line \"") + home.homeLine + "\"");
        Catalogue catalogue(std::string(kOldIdReceivers) + "[Manufacturers]\n" + home.homeLine +
                            "0=MakerA\n1=MakerB\n2=MakerC\n");
        ASSERT_EQ(catalogue.Load(), 0);
        for (const Row& r : home.rows) {
            SCOPED_TRACE("old id " + std::to_string(r.oldId) + ", L2 " + std::to_string(r.wantL2));
            ReceiverEntry got = Filled<ReceiverEntry>();
            EXPECT_EQ(Lib().GetReceiverEntryByOldCVRId(r.oldId, r.wantL2, &got), r.result);
            if (r.receiver == kNone) {
                EXPECT_TRUE(Untouched(got));
            } else {
                EXPECT_TRUE(SameBytes(receivers[static_cast<std::size_t>(r.receiver)], got));
            }
        }
    }
}

}  // namespace
