// Walks over receivers, the home manufacturer's receivers, one receiver's
// aliases and the manufacturers, with cursors the test owns. Each step's
// result and the whole record it leaves are checked, including what an end
// of walk leaves behind.
#include "queries/fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using qeltest::Alias;
using qeltest::Catalogue;
using qeltest::Filled;
using qeltest::Lib;
using qeltest::Maker;
using qeltest::Rx;
using qeltest::SameBytes;
using qeltest::Untouched;

// ---- All receivers ---------------------------------------------------------------

const char kThreeReceivers[] =
    "[Receivers]\n"
    "0=First\n"
    "1=Middle\n"
    "2=Third\n"
    "[First]\nRxId=1\n"
    "[Middle]\nRxId=2\nEnabled=No\n"
    "[Third]\nRxId=3\nManufacturer=MakerA\n"
    "[Manufacturers]\n"
    "0=MakerA\n";

// Walks to the end with one cursor; returns what each call left, and
// checks that the end leaves the record alone and the cursor null.
std::vector<ReceiverEntry> WalkReceivers(QelCursor& cursor, int includeDisabled) {
    // The cursor is the caller's and comes in by reference, so a test can start another walk with
    // whatever the end of this one left. The checks in here are EXPECTs because an ASSERT cannot
    // be used in a function that returns a value.
    std::vector<ReceiverEntry> seen;
    // The bound is far above the three receivers listed, and it turns a cursor that goes round for
    // good into a failed test instead of a hang.
    for (int guard = 0; guard < 100; ++guard) {
        // A new filled record for every call, so the check at the end proves that the last call
        // wrote nothing, not even a copy of the receiver before.
        ReceiverEntry got = Filled<ReceiverEntry>();
        const int result = Lib().GetNextReceiverEntry(&cursor, &got, includeDisabled);
        if (result == QEL_NOT_FOUND) {
            EXPECT_TRUE(Untouched(got)) << "at the end of the walk";
            EXPECT_EQ(cursor, nullptr);
            return seen;
        }
        EXPECT_EQ(result, QEL_FOUND);  // never QEL_DISABLED
        EXPECT_NE(cursor, nullptr);
        // Reached even if the two checks above fail, so the caller can still compare the full list
        // of what was returned.
        seen.push_back(got);
    }
    ADD_FAILURE() << "the walk does not end";
    return seen;
}

// Returns nothing so that it can use ASSERT_EQ. That assertion leaves this function alone, before
// a list that is too short could be indexed past its end; the calling test goes on with its next
// walk.
void ExpectRecords(const std::vector<ReceiverEntry>& want, const std::vector<ReceiverEntry>& got) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_TRUE(SameBytes(want[i], got[i])) << "entry " << i;
    }
}

// One cursor serves three walks in a row. Each begins at the first receiver again because the end
// of the walk before set the cursor to null. Order comes from the numbers in the Receivers
// section.
TEST(NextReceiverEntry, WalksInListOrderSkippingDisabledUnlessAsked) {
    Catalogue catalogue(kThreeReceivers, /*crlf=*/true);
    ASSERT_EQ(catalogue.Load(), 0);
    const ReceiverEntry first = Rx("First").Id(1);
    const ReceiverEntry middle = Rx("Middle").Id(2).Disabled();
    const ReceiverEntry third = Rx("Third").Id(3).Maker(0, "MakerA");

    QelCursor cursor = nullptr;
    {
        SCOPED_TRACE("enabled only");
        ExpectRecords({first, third}, WalkReceivers(cursor, 0));
    }
    {
        SCOPED_TRACE("again with the cursor the end left");
        ExpectRecords({first, third}, WalkReceivers(cursor, 0));
    }
    {
        SCOPED_TRACE("disabled too");
        // The disabled receiver comes back with QEL_FOUND like the others; that it is disabled
        // shows in its record, not in the result.
        ExpectRecords({first, middle, third}, WalkReceivers(cursor, 1));
    }
}

// The position of a walk lives in its cursor. The steps interleave two walks: "all" must give 1,
// 2, 3 and "enabled" 1, 3, whatever the other does in between. Were the position shared, the third
// step would not give 2. The last step comes after "enabled" has ended, so it starts over with 1
// although "all" has ended too.
TEST(NextReceiverEntry, WalksWithSeparateCursorsDoNotMeet) {
    Catalogue catalogue(kThreeReceivers);
    ASSERT_EQ(catalogue.Load(), 0);
    QelCursor all = nullptr, enabled = nullptr;
    ReceiverEntry got;
    // The flag is passed with every call, so each cursor has to keep the same one through its
    // steps. An id of 0 in the rows that expect QEL_NOT_FOUND is a filler and is not compared.
    const struct {
        QelCursor* cursor;
        int includeDisabled;
        int result;
        short id;  // of the receiver returned
    } steps[] = {
        {&all, 1, QEL_FOUND, 1},     {&enabled, 0, QEL_FOUND, 1}, {&all, 1, QEL_FOUND, 2},
        {&enabled, 0, QEL_FOUND, 3}, {&all, 1, QEL_FOUND, 3},     {&enabled, 0, QEL_NOT_FOUND, 0},
        {&all, 1, QEL_NOT_FOUND, 0}, {&enabled, 0, QEL_FOUND, 1},
    };
    int n = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE("step " + std::to_string(n++));
        got = Filled<ReceiverEntry>();
        // Stops at the first wrong result, since every later step builds on where the cursors
        // stand now.
        ASSERT_EQ(Lib().GetNextReceiverEntry(s.cursor, &got, s.includeDisabled), s.result);
        if (s.result == QEL_FOUND) {
            EXPECT_EQ(got.id, s.id);
        }
    }
}

// An end of walk on the very first call must look like any other: null cursor, record unwritten.
// In the first case the walk has receivers to pass over, in the second there are none.
TEST(NextReceiverEntry, NothingToReturnEndsAtOnce) {
    const struct {
        const char* title;
        const char* ini;
        int load;
    } cases[] = {
        {"every receiver disabled",
         "[Receivers]\n0=Off1\n1=Off2\n[Off1]\nEnabled=No\n[Off2]\nEnabled=no\n"
         "[Manufacturers]\n0=MakerA\n",
         0},
        {"no receivers", "[Manufacturers]\n0=MakerA\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Catalogue catalogue(c.ini);
        // A file without receivers loads with result 1 instead of 0, and the walk can still be
        // asked afterwards.
        ASSERT_EQ(catalogue.Load(), c.load);
        QelCursor cursor = nullptr;
        ReceiverEntry got = Filled<ReceiverEntry>();
        EXPECT_EQ(Lib().GetNextReceiverEntry(&cursor, &got, 0), QEL_NOT_FOUND);
        EXPECT_EQ(cursor, nullptr);
        EXPECT_TRUE(Untouched(got));
    }
}

// ---- The home manufacturer's receivers ---------------------------------------------

// Receivers by name, with the records they load as; the manufacturer list
// is always MakerA, MakerB, MakerC (ids 0, 1, 2).
const char kCvrSections[] =
    "[OtherA]\nRxId=1\nManufacturer=MakerC\n"
    "[HomeA]\nRxId=2\nManufacturer=MakerB\n"
    "[OtherB]\nRxId=3\nManufacturer=MakerC\n"
    "[HomeOff]\nRxId=4\nManufacturer=MakerB\nEnabled=No\n"
    "[OtherOff]\nRxId=5\nManufacturer=MakerC\nEnabled=No\n"
    "[Stray]\nRxId=6\nManufacturer=Nobody\n"
    "[ZeroMaker]\nRxId=7\nManufacturer=MakerA\n";

// Keyed by name, so that a step below can say which receiver it expects. A manufacturer that is
// not in the list gets id 0 and keeps its written name: Stray is {0, "Nobody"} and so has the same
// id as MakerA, which decides the two last cases of the test.
std::map<std::string, ReceiverEntry> CvrReceivers() {
    return {
        {"OtherA", Rx("OtherA").Id(1).Maker(2, "MakerC")},
        {"HomeA", Rx("HomeA").Id(2).Maker(1, "MakerB")},
        {"OtherB", Rx("OtherB").Id(3).Maker(2, "MakerC")},
        {"HomeOff", Rx("HomeOff").Id(4).Maker(1, "MakerB").Disabled()},
        {"OtherOff", Rx("OtherOff").Id(5).Maker(2, "MakerC").Disabled()},
        {"Stray", Rx("Stray").Id(6).Maker(0, "Nobody")},
        {"ZeroMaker", Rx("ZeroMaker").Id(7).Maker(0, "MakerA")},
    };
}

// Receivers skipped on the way pass through the caller's record, so after
// the final QEL_NOT_FOUND it holds the last one copied, or what it held
// before when the call copied none.
TEST(NextCVRReceiverEntry, ReturnsHomeReceiversAndLeavesTheLastSkippedOneAtTheEnd) {
    // Compared by address below, not by text, so a step has to use this very constant; another
    // empty literal need not have the same address.
    const char* const kUntouched = "";
    struct Step {
        int result;
        const char* record;  // the receiver the record holds, or kUntouched
    };
    // In the first case call one copies OtherA, then HomeA over it, and returns. Call two copies
    // OtherB, finds no more receivers and reports the end with OtherB still in the record. Call
    // three starts over from the null cursor. When HomeA is last in the list, the second call has
    // nothing left to copy and the record stays untouched. Disabled receivers are passed over
    // before the copy unless they are included, so OtherOff is left behind in one case and not in
    // the other.
    const struct {
        const char* title;
        std::vector<const char*> list;
        const char* home;
        int includeDisabled;
        std::vector<Step> steps;
    } cases[] = {
        {"makers 2, 1, 2 with home 1",
         {"OtherA", "HomeA", "OtherB"},
         "1",
         0,
         {{QEL_FOUND, "HomeA"}, {QEL_NOT_FOUND, "OtherB"}, {QEL_FOUND, "HomeA"}}},
        {"the walk ends on a home receiver",
         {"OtherA", "HomeA"},
         "1",
         0,
         {{QEL_FOUND, "HomeA"}, {QEL_NOT_FOUND, kUntouched}, {QEL_FOUND, "HomeA"}}},
        {"no home receiver at all",
         {"OtherA", "OtherB"},
         "1",
         0,
         {{QEL_NOT_FOUND, "OtherB"}, {QEL_NOT_FOUND, "OtherB"}}},
        {"only disabled receivers left, not included",
         {"HomeA", "OtherOff", "HomeOff"},
         "1",
         0,
         {{QEL_FOUND, "HomeA"}, {QEL_NOT_FOUND, kUntouched}}},
        {"disabled receivers included",
         {"HomeA", "OtherOff", "HomeOff", "OtherOff"},
         "1",
         1,
         {{QEL_FOUND, "HomeA"}, {QEL_FOUND, "HomeOff"}, {QEL_NOT_FOUND, "OtherOff"}}},
        {"disabled ones skipped without a copy",
         {"OtherA", "HomeA", "OtherB", "HomeOff", "OtherOff"},
         "1",
         0,
         {{QEL_FOUND, "HomeA"}, {QEL_NOT_FOUND, "OtherB"}}},
        {"home 0: unlisted makers count as home",
         {"Stray", "HomeA", "ZeroMaker", "OtherA"},
         "0",
         0,
         {{QEL_FOUND, "Stray"}, {QEL_FOUND, "ZeroMaker"}, {QEL_NOT_FOUND, "OtherA"}}},
        {"home 1: unlisted makers do not",
         {"Stray", "ZeroMaker", "HomeA", "Stray"},
         "1",
         0,
         {{QEL_FOUND, "HomeA"}, {QEL_NOT_FOUND, "Stray"}}},
    };
    const std::map<std::string, ReceiverEntry> receivers = CvrReceivers();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::string ini = "[Receivers]\n";
        // Numbers the names from 0 without a gap. A name may occur twice, as OtherOff and Stray
        // do; both entries then load from the same section.
        for (std::size_t i = 0; i < c.list.size(); ++i) {
            ini += std::to_string(i) + "=" + c.list[i] + "\n";
        }
        // Corvane holds the id of the home manufacturer. The walk compares ids and not names,
        // which is why home 0 also returns receivers whose manufacturer is not listed.
        ini += std::string("[Manufacturers]\nCorvane=") + c.home + "\n";
        ini += "0=MakerA\n1=MakerB\n2=MakerC\n";
        Catalogue catalogue(ini + kCvrSections);
        ASSERT_EQ(catalogue.Load(), 0);

        QelCursor cursor = nullptr;
        int n = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE("call " + std::to_string(n++));
            // Filled again before each call, so whatever the record holds afterwards was copied by
            // that call and not by an earlier one.
            ReceiverEntry got = Filled<ReceiverEntry>();
            EXPECT_EQ(Lib().GetNextCVRReceiverEntry(&cursor, &got, c.includeDisabled), s.result);
            if (s.result == QEL_NOT_FOUND) {
                EXPECT_EQ(cursor, nullptr);
            }
            if (s.record == kUntouched) {
                EXPECT_TRUE(Untouched(got));
            } else {
                // at() throws on a name that is not in the map, so a misspelt step fails instead
                // of being compared with an empty record.
                EXPECT_TRUE(SameBytes(receivers.at(s.record), got)) << "expected " << s.record;
            }
        }
    }
}

// ---- A receiver's aliases -------------------------------------------------------------

const std::string kAlias40 = "Forty" + std::string(35, '-');

// Uses kAlias40, which has to be defined above it: objects like these in one source file are
// initialised in the order they are written. Receivers 12 and 13 each occur twice, so the walk has
// to choose one; for 13 the first has no aliases and the second has one.
const std::string kAliasIni =
    "[Receivers]\n"
    "0=Gappy\n"
    "1=NoAliases\n"
    "2=SharedFirst\n"
    "3=SharedSecond\n"
    "4=EmptyFirst\n"
    "5=EmptySecond\n"
    "6=Wide\n"
    "7=Minus\n"
    "[Manufacturers]\n"
    "0=MakerA\n"
    // AliasN 4 reads Alias0 to Alias3: Alias1 is skipped, Alias3 is missing
    // and Alias4 lies beyond.
    "[Gappy]\nRxId=10\nAliasN=4\nAlias0=Zero\nAlias1=.Skipped\nAlias2=Gap Two\nAlias4=Beyond\n"
    "[NoAliases]\nRxId=11\nAliasN=0\nAlias0=Hidden\n"
    "[SharedFirst]\nRxId=12\nAliasN=1\nAlias0=One\n"
    "[SharedSecond]\nRxId=12\nAliasN=2\nAlias0=Other0\nAlias1=Other1\n"
    "[EmptyFirst]\nRxId=13\n"
    "[EmptySecond]\nRxId=13\nAliasN=1\nAlias0=NotReached\n"
    "[Wide]\nRxId=14\nAliasN=2\nAlias0=" + kAlias40 + "\nAlias1=\n"
    "[Minus]\nRxId=65535\nAliasN=1\nAlias0=Negative\n";

TEST(NextAliasEntry, WalksTheAliasesOfTheFirstReceiverWithTheId) {
    Catalogue catalogue(kAliasIni, /*crlf=*/true);
    ASSERT_EQ(catalogue.Load(), 0);
    // The number in a record is that of the key, not a running count: "Gap Two" is 2 although it
    // is the second alias returned. A key that is there but empty, like Alias1 of receiver 14, is
    // an alias with an empty text, while a missing key is passed over. AliasN=0 hides the Alias0
    // of receiver 11.
    const struct {
        short id;
        std::vector<AliasEntry> aliases;
    } cases[] = {
        {10, {Alias(10, 0, "Zero"), Alias(10, 2, "Gap Two")}},
        {11, {}},
        {12, {Alias(12, 0, "One")}},
        {13, {}},  // the first receiver with id 13 has none
        {14, {Alias(14, 0, kAlias40), Alias(14, 1, "")}},
        {-1, {Alias(-1, 0, "Negative")}},
        {99, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("receiver id " + std::to_string(c.id));
        // Declared outside the rounds, so the second round starts with what the end of the first
        // one left. For a receiver without aliases the inner loop does nothing and each round is a
        // single call that ends at once.
        QelCursor cursor = nullptr;
        // Twice: after the end the null cursor starts the walk over.
        for (int round = 0; round < 2; ++round) {
            for (std::size_t i = 0; i < c.aliases.size(); ++i) {
                AliasEntry got = Filled<AliasEntry>();
                ASSERT_EQ(Lib().GetNextAliasEntry(c.id, &cursor, &got), QEL_FOUND) << "alias " << i;
                EXPECT_TRUE(SameBytes(c.aliases[i], got)) << "alias " << i;
            }
            AliasEntry got = Filled<AliasEntry>();
            EXPECT_EQ(Lib().GetNextAliasEntry(c.id, &cursor, &got), QEL_NOT_FOUND);
            EXPECT_EQ(cursor, nullptr);
            EXPECT_TRUE(Untouched(got));
        }
    }
}

// The id picks the receiver when a walk starts; after that the cursor alone says where to go on.
// Receiver 10 has two aliases, so the second call still returns one with id 99, and the third ends
// the walk instead of turning to receiver 12. The end sets the cursor to null, so the same 12 in
// the fourth call starts a new walk.
TEST(NextAliasEntry, TheIdCountsOnlyWhileTheCursorIsNull) {
    Catalogue catalogue(kAliasIni);
    ASSERT_EQ(catalogue.Load(), 0);
    QelCursor cursor = nullptr;
    AliasEntry got = Filled<AliasEntry>();
    ASSERT_EQ(Lib().GetNextAliasEntry(10, &cursor, &got), QEL_FOUND);
    EXPECT_TRUE(SameBytes(Alias(10, 0, "Zero"), got));
    // Mid-walk another id (even one without receiver) changes nothing.
    got = Filled<AliasEntry>();
    ASSERT_EQ(Lib().GetNextAliasEntry(99, &cursor, &got), QEL_FOUND);
    EXPECT_TRUE(SameBytes(Alias(10, 2, "Gap Two"), got));
    got = Filled<AliasEntry>();
    EXPECT_EQ(Lib().GetNextAliasEntry(12, &cursor, &got), QEL_NOT_FOUND);
    EXPECT_TRUE(Untouched(got));
    // Once the cursor is null again the id is read.
    got = Filled<AliasEntry>();
    ASSERT_EQ(Lib().GetNextAliasEntry(12, &cursor, &got), QEL_FOUND);
    EXPECT_TRUE(SameBytes(Alias(12, 0, "One"), got));
}

// ---- Manufacturers ------------------------------------------------------------------

TEST(NextManufacturerEntry, WalksInKeyOrderFromIdZero) {
    // The list ends at the first missing number: there is no key 4, so AfterTheGap is not
    // returned. An empty value as in 1= is not a gap and gives an entry with an empty name. The
    // home id 2 changes neither the start nor the order.
    Catalogue catalogue(
        "[Receivers]\n0=Model12A\n"
        "[Manufacturers]\n"
        "Corvane=2\n"
        "0=MakerA\n"
        "1=\n"
        "2=TwentyCharMakerName!\n"
        "3=Maker C\n"
        "5=AfterTheGap\n",
        /*crlf=*/true);
    ASSERT_EQ(catalogue.Load(), 0);
    const ManufacturerEntry want[] = {
        Maker(0, "MakerA"),
        Maker(1, ""),
        Maker(2, "TwentyCharMakerName!"),  // fills the field: no terminator
        Maker(3, "Maker C"),
    };
    QelCursor cursor = nullptr;
    // The second round repeats the walk with the null cursor of the first, and must give the same
    // four records and the same end.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const ManufacturerEntry& m : want) {
            ManufacturerEntry got = Filled<ManufacturerEntry>();
            ASSERT_EQ(Lib().GetNextManufacturerEntry(&cursor, &got), QEL_FOUND) << "id " << m.id;
            EXPECT_TRUE(SameBytes(m, got)) << "id " << m.id;
        }
        ManufacturerEntry got = Filled<ManufacturerEntry>();
        EXPECT_EQ(Lib().GetNextManufacturerEntry(&cursor, &got), QEL_NOT_FOUND);
        EXPECT_EQ(cursor, nullptr);
        EXPECT_TRUE(Untouched(got));
    }
}

// Without a Manufacturers section the load gives 1 although a receiver is listed. The walk then
// ends on its first call and leaves cursor and record as they were.
TEST(NextManufacturerEntry, NoManufacturersEndsAtOnce) {
    Catalogue catalogue("[Receivers]\n0=Model12A\n");
    ASSERT_EQ(catalogue.Load(), 1);
    QelCursor cursor = nullptr;
    ManufacturerEntry got = Filled<ManufacturerEntry>();
    EXPECT_EQ(Lib().GetNextManufacturerEntry(&cursor, &got), QEL_NOT_FOUND);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_TRUE(Untouched(got));
}

}  // namespace
