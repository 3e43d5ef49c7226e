// Manufacturers by name and id, a receiver's Blue Book descriptors and its
// extended rows; then what holds for every query: ids count by their low 16
// bits, and a released catalogue answers nothing until it is rebuilt.
#include "queries/fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qeltest::BlueBook;
using qeltest::Catalogue;
using qeltest::Ext;
using qeltest::Filled;
using qeltest::Lib;
using qeltest::Maker;
using qeltest::Rx;
using qeltest::SameBytes;
using qeltest::Untouched;

// Stands outside the range of the indexes into Makers(), so a case must be tested against it
// before its number is used as an index.
constexpr int kNone = -1;

// ---- Manufacturers ----------------------------------------------------------------

const char kMakersIni[] =
    "[Receivers]\n"
    "0=Model12A\n"
    "[Manufacturers]\n"
    "Corvane=1\n"
    "0=MakerA\n"
    "1=\n"
    "2=Maker B\n"
    "3=MAKERB\n"
    "4=TwentyCharMakerName!\n"
    "5=ABCDE FGHIJKLMNOPQRSTUVW\n"
    "6=ABCDEFGHIJ\n"
    "7=\"  \"\n"
    "8=Mak\xE8r\n";

// The position of an entry equals its id, and the tests index this list by id, so the ids must
// stay dense and start at 0. Each name is what the record's 20-character field holds: entry 5 is
// written with 24 characters and is cut after the S, while entry 4 fills the field exactly. The
// quotes around entry 7 keep its two blanks. The line Corvane=1 in the same section yields no
// entry.
std::vector<ManufacturerEntry> Makers() {
    return {
        Maker(0, "MakerA"),
        Maker(1, ""),
        Maker(2, "Maker B"),
        Maker(3, "MAKERB"),
        Maker(4, "TwentyCharMakerName!"),
        Maker(5, "ABCDE FGHIJKLMNOPQRS"),
        Maker(6, "ABCDEFGHIJ"),
        Maker(7, "  "),
        Maker(8, "Mak\xE8r"),
    };
}

// The name asked for is cut to 19 characters, then loses its blanks and its letter case, and what
// is left must equal the whole key of a listed name. "A B C D E F G H I J K L" is cut after the J
// and becomes ABCDEFGHIJ, which is maker 6. "ABCDE FGHIJKLMNOPQRSTUVW" is cut after the R and
// leaves 18 letters, one short of maker 5's key A to S. Maker 4's key has 20 characters, so no
// name cut to 19 can match it.
TEST(ManufacturerEntryByName, MatchesTheNameKeyOfAtMost19Characters) {
    Catalogue catalogue(kMakersIni, /*crlf=*/true);
    ASSERT_EQ(catalogue.Load(), 0);
    // Where several makers share a key the lowest id wins: 2 before 3 for "makerb", and 1 before 7
    // for the empty key, since the two blanks of maker 7 also vanish. Case folding covers plain
    // ASCII letters: byte E8 matches itself but not C8. Byte A0 does not count as a blank and
    // stays in the key, so "MakerA" followed by it finds nothing.
    const struct {
        std::string name;
        int manufacturer;  // id, or kNone
    } cases[] = {
        {"MakerA", 0},
        {"makera", 0},
        {" maker\tA\r\n", 0},
        {"Maker B", 2},
        {"makerb", 2},  // MAKERB has the same key and comes later
        {"", 1},        // the first empty name key, not the all-blank one
        {"   ", 1},
        {"\t", 1},
        // Cut to 19 before the blanks go.
        {"TwentyCharMakerName!", kNone},
        {"TwentyCharMakerName", kNone},
        {"ABCDEFGHIJKLMNOPQRS", 5},
        {"ABCDEFGHIJKLMNOPQRSTUVW", 5},
        {"ABCDE FGHIJKLMNOPQRSTUVW", kNone},
        {"A B C D E F G H I J K L", 6},
        {"ABCDEFGHIJKL", kNone},
        {"mak\xE8r", 8},
        {"MAK\xC8R", kNone},
        {"MakerA\xA0", kNone},
        {"Nobody", kNone},
    };
    const std::vector<ManufacturerEntry> makers = Makers();
    for (const auto& c : cases) {
        SCOPED_TRACE("name \"" + c.name + "\"");
        // Filled anew for each case, so that a miss can be told from a hit and nothing left by the
        // case before can pass for a result.
        ManufacturerEntry got = Filled<ManufacturerEntry>();
        const int result = Lib().GetManufacturerEntryByName(c.name.c_str(), &got);
        // The branch keeps kNone away from the index below, where -1 cast to size_t would lie far
        // outside the list.
        if (c.manufacturer == kNone) {
            EXPECT_EQ(result, QEL_NOT_FOUND);
            EXPECT_TRUE(Untouched(got));
        } else {
            EXPECT_EQ(result, QEL_FOUND);
            // Compares the whole record, so a byte behind a short name that the query failed to
            // write would fail here too.
            EXPECT_TRUE(SameBytes(makers[static_cast<std::size_t>(c.manufacturer)], got));
        }
    }
}

// The counterpart of the empty names above: an empty key gets no special answer, it merely matches
// a manufacturer whose own key is empty. With MakerA and MakerB alone there is none, so both
// spellings miss.
TEST(ManufacturerEntryByName, EmptyNameFindsNothingWithoutAnEmptyNamedManufacturer) {
    Catalogue catalogue("[Receivers]\n0=Model12A\n[Manufacturers]\n0=MakerA\n1=MakerB\n");
    ASSERT_EQ(catalogue.Load(), 0);
    // One name is empty as given, the other becomes empty when its blanks and tab are dropped;
    // both must end in the same miss.
    for (const char* name : {"", "  \t"}) {
        ManufacturerEntry got = Filled<ManufacturerEntry>();
        EXPECT_EQ(Lib().GetManufacturerEntryByName(name, &got), QEL_NOT_FOUND);
        EXPECT_TRUE(Untouched(got));
    }
    // A name is read no further than 20 bytes: no terminator is needed.
    std::vector<char> name(20, ' ');
    // Copies 6 letters without their terminator, so the buffer holds "makerb" and 14 blanks and no
    // zero byte. The blanks drop out of the key, which then matches MakerB. The vector is exactly
    // 20 bytes long, so reading one more would leave it.
    std::memcpy(name.data(), "makerb", 6);
    ManufacturerEntry got = Filled<ManufacturerEntry>();
    EXPECT_EQ(Lib().GetManufacturerEntryByName(name.data(), &got), QEL_FOUND);
    EXPECT_TRUE(SameBytes(Maker(1, "MakerB"), got));
}

// The id is the number written as the key in the manufacturer list, and the same number picks the
// expected record from Makers().
TEST(ManufacturerEntryById, FindsTheManufacturerOfThatKey) {
    Catalogue catalogue(kMakersIni);
    ASSERT_EQ(catalogue.Load(), 0);
    const std::vector<ManufacturerEntry> makers = Makers();
    // Covers both ends of the list, 0 and 8, the manufacturer with an empty name, 1, and the one
    // whose name fills the field, 4. An empty name does not make an entry count as absent.
    for (short id : {0, 1, 4, 8}) {
        SCOPED_TRACE("id " + std::to_string(id));
        ManufacturerEntry got = Filled<ManufacturerEntry>();
        EXPECT_EQ(Lib().GetManufacturerEntryById(id, &got), QEL_FOUND);
        EXPECT_TRUE(SameBytes(makers[static_cast<std::size_t>(id)], got));
    }
    // 9 is the first id past the end. -1 and 255 have the same low byte, and neither may be taken
    // for a listed id.
    for (short id : {9, -1, 255}) {
        SCOPED_TRACE("id " + std::to_string(id));
        ManufacturerEntry got = Filled<ManufacturerEntry>();
        EXPECT_EQ(Lib().GetManufacturerEntryById(id, &got), QEL_NOT_FOUND);
        EXPECT_TRUE(Untouched(got));
    }
}

// ---- Blue Book descriptors -----------------------------------------------------------

TEST(BlueBookEntryById, DefaultsAndWrittenValues) {
    // Model12Alpha and Second both have RxId 1. The query answers with the first in list order, so
    // the expected code for id 1 is the default 000 and not XYZ. Receivers without BB keys show
    // the derived defaults, and Written sets all four to show that written values replace them.
    Catalogue catalogue(
        "[Receivers]\n"
        "0=Model12Alpha\n"
        "1=Single\n"
        "2=Codeless\n"
        "3=Written\n"
        "4=Twenty0123456789ABCD\n"
        "5=Second\n"
        "[Manufacturers]\n"
        "0=MakerA\n"
        "[Model12Alpha]\nRxId=1\nManufacturer=maker a\n"
        "[Single]\nRxId=2\nL2=No\n"
        "[Codeless]\nRxId=3\nParms=1;2;3;4;0\n"
        "[Written]\nRxId=4\nEnabled=No\nBBNGSCode=abcd\n"
        "BBManufacturer=Maker of fine receivers\nBBType=dual frequency carrier phase\n"
        "BBModel=model-x-1234\n"
        "[Twenty0123456789ABCD]\nRxId=5\n"
        "[Second]\nRxId=1\nBBNGSCode=XYZ\n",
        /*crlf=*/true);
    ASSERT_EQ(catalogue.Load(), 0);
    // The widths follow from the Written case: "abcd" is cut to 3 characters, the maker to 18
    // ("MAKER OF FINE RECE"), the type to 22 ("DUAL FREQUENCY CARRIER") and the model to 8
    // ("MODEL-X-"). For the derived type, L2=No gives the single-frequency text, and a fifth Parms
    // value of 0 gives the codeless one. A disabled receiver still gets its full record; just the
    // result differs.
    const struct {
        short id;
        int result;
        BlueBookEntry want;
    } cases[] = {
        // The manufacturer as written, not as listed; the model from the
        // first 8 bytes of the name; the type from L2 and parms[4].
        {1, QEL_FOUND, BlueBook(1, "000", "MAKER A", "DUAL CARRIER PHASE PPS", "MODEL12A")},
        {2, QEL_FOUND, BlueBook(2, "000", "UNKNOWN", "SGL CARRIER PHASE SPS", "SINGLE")},
        {3, QEL_FOUND, BlueBook(3, "000", "UNKNOWN", "DUAL CAR CODE-CODELESS", "CODELESS")},
        // Written values: upper-cased and cut, the code keeps its case.
        {4, QEL_DISABLED,
         BlueBook(4, "abc", "MAKER OF FINE RECE", "DUAL FREQUENCY CARRIER", "MODEL-X-")},
        {5, QEL_FOUND, BlueBook(5, "000", "UNKNOWN", "DUAL CARRIER PHASE PPS", "TWENTY01")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("receiver id " + std::to_string(c.id));
        BlueBookEntry got = Filled<BlueBookEntry>();
        EXPECT_EQ(Lib().GetBlueBookEntryById(c.id, &got), c.result);
        EXPECT_TRUE(SameBytes(c.want, got));
    }
    // Ids 1 to 5 are taken, so 6 has no receiver and the record must stay as it was.
    BlueBookEntry got = Filled<BlueBookEntry>();
    EXPECT_EQ(Lib().GetBlueBookEntryById(6, &got), QEL_NOT_FOUND);
    EXPECT_TRUE(Untouched(got));
}

// ---- Extended rows --------------------------------------------------------------------

TEST(ExtendedObsParms, ResultTellsWhetherAnyRowCameFromTheFile) {
    // The result is settled in two steps: a receiver without any row read gives QEL_NO_ROWS,
    // whether enabled or not, and the enabled state decides between the other two results once a
    // row was read. The record is filled in all three cases.
    struct Case {
        short id;
        int result;
        ExtendedObsParms want;
    };
    // A row key that is missing or empty in the receiver's own section is looked up in Unknown. In
    // the second file Bare and EmptyOwn therefore get the sevens, while Own keeps 1;2;3;4. A lone
    // ";" is not empty, so it counts as a row although it sets no number. A short row such as
    // Parms0=9;8 sets its first two numbers and leaves the rest at their defaults. RowThree and
    // Second share id 1, and the row of the first one is returned.
    const struct {
        const char* title;
        std::string ini;
        std::vector<Case> cases;
    } files[] = {
        {"no row keys in Unknown",
         "[Receivers]\n"
         "0=RowThree\n1=RowThreeOff\n2=NoRows\n3=NoRowsOff\n4=SemiOnly\n5=SemiOff\n"
         "6=Partial\n7=Second\n"
         "[Manufacturers]\n0=MakerA\n"
         "[RowThree]\nRxId=1\nParms3=1.5;2.5;3.5;4.5\n"
         "[RowThreeOff]\nRxId=2\nParms3=1;2;3;4\nEnabled=No\n"
         "[NoRows]\nRxId=3\n"
         "[NoRowsOff]\nRxId=4\nEnabled=No\n"
         "[SemiOnly]\nRxId=5\nParms5=;\n"
         "[SemiOff]\nRxId=6\nParms9=;\nEnabled=No\n"
         "[Partial]\nRxId=7\nParms0=9;8\n"
         "[Second]\nRxId=1\n"
         // "Parms" itself never comes from here.
         "[Unknown]\nParms=9;9;9\n",
         {
             {1, QEL_FOUND, Ext(1).Row(3, {1.5, 2.5, 3.5, 4.5})},
             {2, QEL_DISABLED, Ext(2).Row(3, {1, 2, 3, 4})},
             {3, QEL_NO_ROWS, Ext(3)},
             {4, QEL_NO_ROWS, Ext(4)},  // no rows says more than disabled
             {5, QEL_FOUND, Ext(5)},    // ";" is a row read, with no numbers
             {6, QEL_DISABLED, Ext(6)},
             {7, QEL_FOUND, Ext(7).Row(0, {9, 8})},
         }},
        {"Unknown has row 7",
         "[Receivers]\n0=Bare\n1=BareOff\n2=Own\n3=EmptyOwn\n"
         "[Manufacturers]\n0=MakerA\n"
         "[Bare]\nRxId=1\n"
         "[BareOff]\nRxId=2\nEnabled=No\n"
         "[Own]\nRxId=3\nParms7=1;2;3;4\n"
         "[EmptyOwn]\nRxId=4\nParms7=\n"
         "[Unknown]\nParms7=7;7;7;7\n",
         {
             {1, QEL_FOUND, Ext(1).Row(7, {7, 7, 7, 7})},
             {2, QEL_DISABLED, Ext(2).Row(7, {7, 7, 7, 7})},
             {3, QEL_FOUND, Ext(3).Row(7, {1, 2, 3, 4})},
             {4, QEL_FOUND, Ext(4).Row(7, {7, 7, 7, 7})},
         }},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.title);
        // Built and loaded inside the loop, so that each file replaces the catalogue of the one
        // before and row 7 of Unknown cannot reach the other cases.
        Catalogue catalogue(f.ini, /*crlf=*/true);
        ASSERT_EQ(catalogue.Load(), 0);
        for (const Case& c : f.cases) {
            SCOPED_TRACE("receiver id " + std::to_string(c.id));
            ExtendedObsParms got = Filled<ExtendedObsParms>();
            EXPECT_EQ(Lib().GetExtendedObsParms(c.id, &got), c.result);
            // The whole record: receiverId, the six zero bytes, all rows.
            EXPECT_TRUE(SameBytes(c.want, got));
        }
        // No file here has a receiver 99. This differs from QEL_NO_ROWS, where the receiver exists
        // and its id is written to the record.
        ExtendedObsParms got = Filled<ExtendedObsParms>();
        EXPECT_EQ(Lib().GetExtendedObsParms(99, &got), QEL_NOT_FOUND);
        EXPECT_TRUE(Untouched(got));
    }
}

// ---- Every query ------------------------------------------------------------------------

// One receiver of each kind of answer, to ask every query once.
const char kSmallIni[] =
    "[Receivers]\n0=Model12A\n1=Minus\n"
    "[Manufacturers]\n0=MakerA\n1=MakerB\n2=MakerC\n"
    "[Model12A]\nRxId=12\nOldRxId=3\nManufacturer=MakerB\nAliasN=1\nAlias0=Twelve\n"
    "Parms4=1;2;3;4\n"
    "[Minus]\nRxId=65535\nOldRxId=65535\nManufacturer=MakerB\nAliasN=1\nAlias0=Negative\n";

// A host may pass an id in a full int with anything in the upper half.
TEST(EveryQuery, IdArgumentsCountByTheirLow16Bits) {
    using namespace qeltest;
    Catalogue catalogue(kSmallIni);
    ASSERT_EQ(catalogue.Load(), 0);
    // The functions are fetched by export name with an int where the id goes, so all 32 bits reach
    // the library. Calls through a short parameter would be narrowed by the caller, and the test
    // would prove nothing about the upper half.
    const auto byId = IntSlot<ReceiverByIdInt>("qel_GetReceiverEntryById");
    const auto byOldId = IntSlot<ReceiverByOldIdInt>("qel_GetReceiverEntryByOldCVRId");
    const auto aliases = IntSlot<AliasesByIdInt>("qel_GetNextAliasEntry");
    const auto maker = IntSlot<ManufacturerByIdInt>("qel_GetManufacturerEntryById");
    const auto blueBook = IntSlot<BlueBookByIdInt>("qel_GetBlueBookEntryById");
    const auto extended = IntSlot<ExtendedByIdInt>("qel_GetExtendedObsParms");
    // A lookup that failed would leave a null pointer, and calling it would crash the run, so the
    // test stops here instead.
    ASSERT_TRUE(byId && byOldId && aliases && maker && blueBook && extended);

    // RxId=65535 does not fit a signed 16-bit id and is stored as -1, which is why the second
    // record expects -1 for both ids.
    const ReceiverEntry model = Rx("Model12A").Id(12).OldId(3).Maker(1, "MakerB").AliasCount(1);
    const ReceiverEntry minus = Rx("Minus").Id(-1).OldId(-1).Maker(1, "MakerB").AliasCount(1);
    // Each argument is reduced to its low 16 bits, read as signed. 0x7FFFFFFF leaves 0xFFFF, which
    // is -1; 0x0001000C leaves 12; 0x00010000 leaves 0, an id no receiver has. 12 + 0x8000 leaves
    // 0x800C, which is -32756 and must not be mistaken for 12.
    const struct {
        int arg;
        const ReceiverEntry* want;  // null: not found
    } cases[] = {
        {65535, &minus},
        {-1, &minus},
        {0x7FFFFFFF, &minus},
        {0x0001000C, &model},
        {-65536 + 12, &model},  // 0xFFFF000C
        {0x00010000, nullptr},
        {12 + 0x8000, nullptr},  // the sign bit of the low half counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("argument " + std::to_string(c.arg));
        const int found = c.want ? QEL_FOUND : QEL_NOT_FOUND;

        ReceiverEntry r = Filled<ReceiverEntry>();
        EXPECT_EQ(byId(c.arg, &r), found);
        EXPECT_TRUE(c.want ? SameBytes(*c.want, r) : Untouched(r)) << "by id";

        // Old ids: 3 and -1 stand where ids 12 and -1 do.
        const int oldArg = c.want == &model ? c.arg - 12 + 3 : c.arg;
        r = Filled<ReceiverEntry>();
        // For the first receiver 12 is swapped for 3 in the low half while the upper half stays:
        // 0x0001000C becomes 0x00010003. The other arguments serve unchanged, as the second
        // receiver has -1 for both ids.
        EXPECT_EQ(byOldId(oldArg, 1, &r), found);
        EXPECT_TRUE(c.want ? SameBytes(*c.want, r) : Untouched(r)) << "by old id";

        // The cursor must be null here, because the alias query reads the id just when it starts a
        // walk.
        QelCursor cursor = nullptr;
        AliasEntry a = Filled<AliasEntry>();
        EXPECT_EQ(aliases(c.arg, &cursor, &a), found);
        if (c.want) {
            const char* text = c.want == &model ? "Twelve" : "Negative";
            EXPECT_TRUE(SameBytes(Alias(c.want->id, 0, text), a));
        }

        BlueBookEntry b = Filled<BlueBookEntry>();
        EXPECT_EQ(blueBook(c.arg, &b), found);
        // Only the id is compared, since it shows which receiver was chosen; the other fields of
        // this record have a test of their own.
        if (c.want) {
            EXPECT_EQ(b.receiverId, c.want->id);
        }

        // Only Model12A has a row of its own.
        const int rows = !c.want ? QEL_NOT_FOUND : c.want == &model ? QEL_FOUND : QEL_NO_ROWS;
        ExtendedObsParms x = Filled<ExtendedObsParms>();
        EXPECT_EQ(extended(c.arg, &x), rows);
        // Holds for the second receiver too: QEL_NO_ROWS still leaves its id in the record.
        if (c.want) {
            EXPECT_EQ(x.receiverId, c.want->id);
        }
    }
    ManufacturerEntry m = Filled<ManufacturerEntry>();
    // The low half of 0x00050002 is 2. In the second call it is 0x8002, or -32766, which no
    // manufacturer has.
    EXPECT_EQ(maker(0x00050002, &m), QEL_FOUND);
    EXPECT_TRUE(SameBytes(Maker(2, "MakerC"), m));
    m = Filled<ManufacturerEntry>();
    EXPECT_EQ(maker(0x00050000 + 0x8002, &m), QEL_NOT_FOUND);
    EXPECT_TRUE(Untouched(m));
}

// Asks all twelve queries about the small catalogue; returns how many of
// them found something, and checks that those that did not left their
// records alone and their cursors null.
int CountAnswers() {
    // Anything but QEL_NOT_FOUND counts as an answer, so a disabled receiver or one without rows
    // would count too. The ids and names asked for are those of the small catalogue; with another
    // one loaded, the number tells how many of them happen to match.
    int found = 0;
    auto count = [&](int result) {
        if (result != QEL_NOT_FOUND) ++found;
    };
    ReceiverEntry r = Filled<ReceiverEntry>();
    AliasEntry a = Filled<AliasEntry>();
    ManufacturerEntry m = Filled<ManufacturerEntry>();
    BlueBookEntry b = Filled<BlueBookEntry>();
    ExtendedObsParms x = Filled<ExtendedObsParms>();
    // Each walk needs a cursor of its own, starting at null. Just the first step of each is taken,
    // so a cursor may be left in mid-walk when the function returns.
    QelCursor receivers = nullptr, home = nullptr, aliases = nullptr, makers = nullptr;
    count(Lib().GetReceiverEntryById(12, &r));
    count(Lib().GetReceiverEntryByName("Model12A", &r));
    count(Lib().GetReceiverEntryByNameOrAlias("Twelve", &r));
    count(Lib().GetReceiverEntryByOldCVRId(3, 1, &r));
    count(Lib().GetNextReceiverEntry(&receivers, &r, 1));
    count(Lib().GetNextCVRReceiverEntry(&home, &r, 1));
    count(Lib().GetNextAliasEntry(12, &aliases, &a));
    count(Lib().GetNextManufacturerEntry(&makers, &m));
    count(Lib().GetManufacturerEntryByName("MakerB", &m));
    count(Lib().GetManufacturerEntryById(1, &m));
    count(Lib().GetBlueBookEntryById(12, &b));
    count(Lib().GetExtendedObsParms(12, &x));
    // Six calls share r and three share m, so one hit among them would hide whether the misses
    // kept their hands off. The records can be judged just when all twelve calls missed.
    if (found == 0) {
        EXPECT_TRUE(Untouched(r));
        EXPECT_TRUE(Untouched(a));
        EXPECT_TRUE(Untouched(m));
        EXPECT_TRUE(Untouched(b));
        EXPECT_TRUE(Untouched(x));
        EXPECT_TRUE(receivers == nullptr && home == nullptr && aliases == nullptr &&
                    makers == nullptr);
    }
    return found;
}

TEST(EveryQuery, AReleasedCatalogueAnswersNothingUntilRebuilt) {
    // The library answers from one catalogue at a time. Constructing these two does not load them:
    // each Load() below replaces what was answered from before.
    Catalogue small(kSmallIni);
    Catalogue other(
        "[Receivers]\n0=Other\n[Manufacturers]\nCorvane=0\n0=MakerZ\n[Other]\nRxId=7\n");
    qeltest::TempDir empty;

    ASSERT_EQ(small.Load(), 0);
    // Shows first that every query has an answer in this file; otherwise the zeros after the
    // release would prove little.
    ASSERT_EQ(CountAnswers(), 12);
    ReceiverEntry before = Filled<ReceiverEntry>();
    // Kept to compare with the same query after the rebuild. The lower-case spelling goes through
    // the alias lookup, which ignores case.
    ASSERT_EQ(Lib().GetReceiverEntryByNameOrAlias("twelve", &before), QEL_FOUND);

    EXPECT_EQ(Lib().Free(), 0);
    EXPECT_EQ(CountAnswers(), 0);
    EXPECT_EQ(Lib().Free(), 0);  // a second release is harmless
    EXPECT_EQ(CountAnswers(), 0);

    // The same file is loaded again after two releases, so the second one must not have left
    // anything that hinders a rebuild.
    ASSERT_EQ(small.Load(), 0);
    EXPECT_EQ(CountAnswers(), 12);
    ReceiverEntry after = Filled<ReceiverEntry>();
    ASSERT_EQ(Lib().GetReceiverEntryByNameOrAlias("twelve", &after), QEL_FOUND);
    EXPECT_TRUE(SameBytes(before, after));

    // A rebuild from another file answers from that file only.
    ASSERT_EQ(other.Load(), 0);
    // The receiver has no listed manufacturer and so gets manufacturer id 0. That equals the home
    // id of this file, which is why the home walk finds it; with Corvane=1 the count would be 2.
    // All lookups by id or name miss, as MakerB, id 1 and receiver 12 are not in this file.
    EXPECT_EQ(CountAnswers(), 3);  // the walks over receivers, home receivers and manufacturers
    ReceiverEntry got = Filled<ReceiverEntry>();
    EXPECT_EQ(Lib().GetReceiverEntryByName("other", &got), QEL_FOUND);
    const ReceiverEntry otherReceiver = Rx("Other").Id(7);
    EXPECT_TRUE(SameBytes(otherReceiver, got));

    // A folder without the file gives an empty catalogue.
    EXPECT_EQ(Lib().InitializeFrom(empty.path()), 1);
    EXPECT_EQ(CountAnswers(), 0);
}

}  // namespace
