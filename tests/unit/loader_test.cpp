// The loader, seen through the in-memory lists: list rules, defaults, the
// int16 storage, number lists and rows, Blue Book descriptors, aliases,
// manufacturer linking, and what survives when node allocation fails.
#include "catalogue/loader.h"
#include "catalogue/names.h"
#include "catalogue/records.h"
#include "platform/platform.h"
#include "support/library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qel::AliasNode;
using qel::ManufacturerNode;
using qel::ReceiverRecord;
using qeltest::Crlf;
using qeltest::TempDir;

class LoaderTest : public ::testing::Test {
protected:
    void TearDown() override {
        qel::SetNodeAllocationFailure(0);
        qel_Free();
    }

    // Loads the text as receiver.ini; returns qel_Initialize's result.
    int Load(const std::string& ini) {
        dir_ = std::make_unique<TempDir>();
        dir_->Write("receiver.ini", ini);
        return qel_Initialize(qeltest::Narrow(dir_->path()).c_str());
    }

    static std::vector<const ReceiverRecord*> Receivers() {
        std::vector<const ReceiverRecord*> out;
        for (const ReceiverRecord* r = qel::ReceiverList; r; r = r->next) out.push_back(r);
        return out;
    }
    static std::vector<const ManufacturerNode*> Manufacturers() {
        std::vector<const ManufacturerNode*> out;
        for (const ManufacturerNode* m = qel::ManufacturerList; m; m = m->next) out.push_back(m);
        return out;
    }
    static std::vector<const AliasNode*> Aliases(const ReceiverRecord* r) {
        std::vector<const AliasNode*> out;
        for (const AliasNode* a = r->aliases; a; a = a->next) out.push_back(a);
        return out;
    }
    // The receiver's ten extended rows, and whether some row came from the file.
    static std::pair<ExtendedObsParms, bool> Rows(const ReceiverRecord& r) {
        ExtendedObsParms x;
        const bool given = qel::ExtendedRows(qel::TheCatalogue, r, x);
        return {x, given};
    }
    static std::string Field(const char* field, std::size_t width) {
        return std::string(field, width);
    }
    template <std::size_t N>
    static std::string Padded(const char (&text)[N], std::size_t width) {
        std::string s(text, N - 1);
        s.resize(width, '\0');
        return s;
    }

    std::unique_ptr<TempDir> dir_;
};

TEST_F(LoaderTest, ReceiverListEndsAtAGapOrADotAndKeepsEmptyEntries) {
    struct Case {
        const char* list;
        std::vector<std::string> names;
    } cases[] = {
        {"0=A\n1=B\n3=D\n", {"A", "B"}},
        {"0=A\n1=.B\n2=C\n", {"A"}},
        {"0=A\n1=\n2=C\n", {"A", "", "C"}},
        {"1=B\n", {}},
        {"0=.\n", {}},
        {"0=A\n1= \n2=C\n", {"A", "", "C"}},  // a blank value is empty once trimmed
    };
    for (const Case& c : cases) {
        Load(std::string("[Receivers]\n") + c.list + "[Manufacturers]\n0=M\n");
        std::vector<std::string> names;
        for (const ReceiverRecord* r : Receivers()) names.push_back(r->entry.name);
        EXPECT_EQ(names, c.names) << c.list;
    }
}

TEST_F(LoaderTest, EmptySectionGivesEveryDefault) {
    ASSERT_EQ(Load(Crlf("[Receivers]\n0=Model12A\n[Manufacturers]\n0=MakerA\n")), 0);
    auto rs = Receivers();
    ASSERT_EQ(rs.size(), 1u);
    const ReceiverRecord& r = *rs[0];
    EXPECT_EQ(r.entry.id, 255);
    EXPECT_EQ(r.entry.oldId, 255);
    EXPECT_EQ(r.entry.aliasCount, 0);
    EXPECT_EQ(r.entry.flags, QEL_FLAG_ENABLED | QEL_FLAG_L2);
    EXPECT_EQ(Field(r.entry.name, 20), Padded("Model12A", 20));
    EXPECT_EQ(Field(r.entry.manufacturer, 20), Padded("Unknown", 20));
    EXPECT_EQ(r.entry.manufacturerId, 0);  // "Unknown" matches no manufacturer
    EXPECT_EQ(Field(r.entry.reserved1, 4), std::string(4, '\0'));
    EXPECT_EQ(std::memcmp(r.entry.parms, qel::DefaultParms, sizeof r.entry.parms), 0);
    const auto [extended, rowGiven] = Rows(r);
    EXPECT_EQ(extended.receiverId, 255);
    EXPECT_EQ(Field(extended.reserved1, 6), std::string(6, '\0'));
    EXPECT_EQ(std::memcmp(extended.rows, qel::DefaultRows, sizeof extended.rows), 0);
    EXPECT_FALSE(rowGiven);
    EXPECT_EQ(r.blueBook.receiverId, 255);
    EXPECT_EQ(Field(r.blueBook.ngsCode, 4), Padded("000", 4));
    EXPECT_EQ(Field(r.blueBook.manufacturer, 20), Padded("UNKNOWN", 20));
    EXPECT_EQ(Field(r.blueBook.model, 10), Padded("MODEL12A", 10));
    EXPECT_EQ(Field(r.blueBook.type, 24), Padded("DUAL CARRIER PHASE PPS", 24));
    EXPECT_STREQ(r.nameKey, "Model12A");
    EXPECT_EQ(r.aliases, nullptr);
    EXPECT_EQ(qel::HomeManufacturerId, 1);
}

TEST_F(LoaderTest, DefaultValuesAreTheNearestDoubles) {
    EXPECT_EQ(qel::DefaultParms[4], 0.24);
    EXPECT_EQ(qel::DefaultRows[0][1], 0.377);
    EXPECT_EQ(qel::DefaultRows[5][3], 0.067);
    EXPECT_EQ(qel::DefaultRows[9][3], 0.167);
}

TEST_F(LoaderTest, NamesAreCutAt20AndKeyedFromTheWholeField) {
    Load("[Receivers]\n"
         "0=ABCDEFGHIJKLMNOPQRSTUVWXYZ\n"
         "1=ABCDEFGHIJKLMNOPQRSTxyz\n"
         "2=ABCDE FGHIJKLMNOPQRSTUVW\n"
         "3=  Model 12 A\n"
         "[ABCDEFGHIJKLMNOPQRST]\nRxId=7\n"
         "[Manufacturers]\n0=M\n");
    auto rs = Receivers();
    ASSERT_EQ(rs.size(), 4u);
    EXPECT_EQ(Field(rs[0]->entry.name, 20), "ABCDEFGHIJKLMNOPQRST");  // no terminator inside
    EXPECT_STREQ(rs[0]->nameKey, "ABCDEFGHIJKLMNOPQRST");
    // Two values that differ only beyond the cut read the same section.
    EXPECT_EQ(rs[0]->entry.id, 7);
    EXPECT_EQ(rs[1]->entry.id, 7);
    EXPECT_STREQ(rs[2]->nameKey, "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(Field(rs[3]->entry.name, 20), Padded("Model 12 A", 20));  // the reader trims the ends
    EXPECT_STREQ(rs[3]->nameKey, "Model12A");
}

TEST_F(LoaderTest, IntegersKeepTheirLow16Bits) {
    Load("[Receivers]\n0=A\n1=B\n2=C\n"
         "[A]\nRxId=65535\nOldRxId=-2\nAliasN=40000\nAlias0=x\n"
         "[B]\nRxId=70000\nOldRxId=abc\nAliasN=-1\nAlias0=x\n"
         "[C]\nRxId=0x10\nOldRxId=\nAliasN=2\nAlias0=x\nAlias1=y\n"
         "[Manufacturers]\nCorvane=65536\n0=M\n");
    auto rs = Receivers();
    ASSERT_EQ(rs.size(), 3u);
    EXPECT_EQ(rs[0]->entry.id, -1);
    EXPECT_EQ(rs[0]->entry.oldId, -2);
    EXPECT_EQ(rs[0]->entry.aliasCount, -25536);
    EXPECT_EQ(rs[0]->aliases, nullptr);
    EXPECT_EQ(rs[1]->entry.id, 4464);
    EXPECT_EQ(rs[1]->entry.oldId, 0);     // letters read as 0
    EXPECT_EQ(rs[1]->entry.aliasCount, -1);
    EXPECT_EQ(rs[1]->aliases, nullptr);
    EXPECT_EQ(rs[2]->entry.id, 16);
    EXPECT_EQ(rs[2]->entry.oldId, 255);   // empty value: the default
    EXPECT_EQ(Aliases(rs[2]).size(), 2u);
    EXPECT_EQ(qel::HomeManufacturerId, 0);
}

TEST_F(LoaderTest, OnlyYesInAnyCaseSetsAFlag) {
    struct Case {
        const char* value;
        bool set;
    } cases[] = {{"Yes", true}, {"yes", true}, {"YES", true}, {"  yEs  ", true},
                 {"\"Yes\"", true}, {"Y", false}, {"1", false}, {"True", false},
                 {"No", false}, {"", false}, {"Yess", false}, {"Ye s", false}};
    for (const Case& c : cases) {
        Load(std::string("[Receivers]\n0=A\n[A]\nL2=") + c.value + "\nEnabled=" + c.value +
             "\n[Manufacturers]\n0=M\n");
        auto rs = Receivers();
        ASSERT_EQ(rs.size(), 1u);
        const unsigned want = c.set ? (QEL_FLAG_L2 | QEL_FLAG_ENABLED) : 0u;
        EXPECT_EQ(rs[0]->entry.flags, want) << "value \"" << c.value << "\"";
    }
}

TEST_F(LoaderTest, ParmsListsReplaceSlotsInTokenOrder) {
    const double* d = qel::DefaultParms;
    struct Case {
        const char* value;
        std::vector<double> parms;
    } cases[] = {
        {"1;2;3", {1, 2, 3, d[3], d[4], d[5], d[6], d[7], d[8], d[9]}},
        {"1;2;3;4;5;6;7;8;9;10;11;12", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"1;;2", {1, 2, d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9]}},
        {";1", {1, d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9]}},
        {"2.4d-1; 0x10", {0.24, 0, d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9]}},
        {"1; ;2", {1, 0, 2, d[3], d[4], d[5], d[6], d[7], d[8], d[9]}},
        {";;;", {d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9]}},
    };
    for (const Case& c : cases) {
        Load(std::string("[Receivers]\n0=A\n[A]\nParms=") + c.value +
             "\n[Unknown]\nParms=7;7;7\n[Manufacturers]\n0=M\n");
        auto rs = Receivers();
        ASSERT_EQ(rs.size(), 1u);
        std::vector<double> got(rs[0]->entry.parms, rs[0]->entry.parms + 10);
        EXPECT_EQ(got, c.parms) << c.value;
    }
}

TEST_F(LoaderTest, RowsComeFromTheOwnSectionElseFromUnknown) {
    Load(Crlf("[Receivers]\n0=A\n1=B\n"
              "[A]\nParms3=1;2;3;4;5\nParms4=\nParms5=;;\nParms6=9\n"
              "[B]\n"
              "[Unknown]\nParms=5;5;5\nParms4=4;4\nParms6=6;6;6;6\n"
              "[Manufacturers]\n0=M\n"));
    auto rs = Receivers();
    ASSERT_EQ(rs.size(), 2u);
    // The record keeps the rows its own section gives; "Parms4=" gives none.
    const ReceiverRecord& a = *rs[0];
    EXPECT_EQ(a.ownRows, (1u << 3) | (1u << 5) | (1u << 6));
    const auto [ax, aGiven] = Rows(a);
    EXPECT_TRUE(aGiven);
    EXPECT_EQ(ax.receiverId, 255);
    EXPECT_EQ(std::vector<double>(ax.rows[3], ax.rows[3] + 4), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(ax.rows[4][0], 4);  // empty own value: from "Unknown"
    EXPECT_EQ(ax.rows[4][2], qel::DefaultRows[4][2]);
    EXPECT_EQ(std::memcmp(ax.rows[5], qel::DefaultRows[5], 32), 0);  // ";;": read, unchanged
    EXPECT_EQ(ax.rows[6][0], 9);  // the own value wins
    EXPECT_EQ(ax.rows[6][1], qel::DefaultRows[6][1]);
    for (int r : {0, 1, 2, 7, 8, 9}) EXPECT_EQ(std::memcmp(ax.rows[r], qel::DefaultRows[r], 32), 0) << r;
    EXPECT_EQ(std::memcmp(a.entry.parms, qel::DefaultParms, 80), 0);  // "Parms" never falls back

    // B gives no row itself: rows 4 and 6 from "Unknown", the others built in.
    const ReceiverRecord& b = *rs[1];
    EXPECT_EQ(b.ownRows, 0u);
    const auto [bx, bGiven] = Rows(b);
    EXPECT_TRUE(bGiven);
    EXPECT_EQ(std::vector<double>(bx.rows[6], bx.rows[6] + 4), (std::vector<double>{6, 6, 6, 6}));
    EXPECT_EQ(std::vector<double>(bx.rows[4], bx.rows[4] + 4),
              (std::vector<double>{4, 4, qel::DefaultRows[4][2], qel::DefaultRows[4][3]}));
    for (int r : {0, 1, 2, 3, 5, 7, 8, 9}) EXPECT_EQ(std::memcmp(bx.rows[r], qel::DefaultRows[r], 32), 0) << r;
}

// Rows of "Unknown" are kept once for the catalogue, and whether a receiver
// answers with them does not depend on which receiver first lacked them.
TEST_F(LoaderTest, UnknownRowsServeEveryReceiverLackingThem) {
    Load("[Receivers]\n0=A\n1=B\n2=C\n"
         "[A]\nParms2=1\nParms7=2\n"
         "[B]\nParms0=3\n"
         "[C]\nParms2=5;5;5;5;5\n"
         "[Unknown]\nParms0=8\nParms2=9\n"
         "[Manufacturers]\n0=M\n");
    auto rs = Receivers();
    ASSERT_EQ(rs.size(), 3u);
    struct Case {
        double row0, row2, row7;
    } cases[] = {{8, 1, 2}, {3, 9, qel::DefaultRows[7][0]}, {8, 5, qel::DefaultRows[7][0]}};
    for (std::size_t i = 0; i < rs.size(); ++i) {
        const auto [x, given] = Rows(*rs[i]);
        EXPECT_TRUE(given) << i;
        EXPECT_EQ(x.rows[0][0], cases[i].row0) << i;
        EXPECT_EQ(x.rows[2][0], cases[i].row2) << i;
        EXPECT_EQ(x.rows[7][0], cases[i].row7) << i;
        EXPECT_EQ(x.rows[2][1], i == 2 ? 5 : qel::DefaultRows[2][1]) << i;
        EXPECT_EQ(std::memcmp(x.rows[9], qel::DefaultRows[9], 32), 0) << i;
    }
}

TEST_F(LoaderTest, BlueBookDescriptorsFollowTheirDefaultsAndCuts) {
    Load("[Receivers]\n0=Single\n1=Codeless\n2=Given\n3=Long name here\n"
         "[Single]\nL2=no\nManufacturer=maker a\n"
         "[Codeless]\nParms=1;1;1;1;0\n"
         "[Given]\nBBNGSCode=abcd\nBBManufacturer=abcdefghijklmnopqrstuvwxyz\n"
         "BBType=abcdefghijklmnopqrstuvwxyz\nBBModel=abcdefghijk\n"
         "[Long name here]\nManufacturer=A very long maker name indeed\n"
         "[Manufacturers]\n0=MakerA\n");
    auto rs = Receivers();
    ASSERT_EQ(rs.size(), 4u);
    EXPECT_EQ(Field(rs[0]->blueBook.type, 24), Padded("SGL CARRIER PHASE SPS", 24));
    EXPECT_EQ(Field(rs[0]->blueBook.manufacturer, 20), Padded("MAKER A", 20));
    EXPECT_EQ(Field(rs[0]->blueBook.model, 10), Padded("SINGLE", 10));
    EXPECT_EQ(Field(rs[1]->blueBook.type, 24), Padded("DUAL CAR CODE-CODELESS", 24));
    EXPECT_EQ(Field(rs[2]->blueBook.ngsCode, 4), Padded("abc", 4));  // case kept
    EXPECT_EQ(Field(rs[2]->blueBook.manufacturer, 20), Padded("ABCDEFGHIJKLMNOPQR", 20));
    EXPECT_EQ(Field(rs[2]->blueBook.type, 24), Padded("ABCDEFGHIJKLMNOPQRSTUV", 24));
    EXPECT_EQ(Field(rs[2]->blueBook.model, 10), Padded("ABCDEFGH", 10));
    EXPECT_EQ(Field(rs[3]->entry.manufacturer, 20), Padded("A very long maker n", 20));
    EXPECT_EQ(Field(rs[3]->blueBook.manufacturer, 20), Padded("A VERY LONG MAKER ", 20));
    EXPECT_EQ(Field(rs[3]->blueBook.model, 10), Padded("LONG NAM", 10));
}

TEST_F(LoaderTest, AliasesSkipDotsAndGapsAndKeepTheirIndex) {
    Load("[Receivers]\n0=A\n1=B\n"
         "[A]\nRxId=12\nAliasN=5\nAlias0=First one\nAlias2=\nAlias3=.hidden\nAlias4=" +
         std::string(45, 'x') + "\nAlias5=beyond\n"
         "[B]\nAliasN=1\nAlias1=never\n"
         "[Manufacturers]\n0=M\n");
    auto rs = Receivers();
    ASSERT_EQ(rs.size(), 2u);
    auto as = Aliases(rs[0]);
    ASSERT_EQ(as.size(), 3u);
    EXPECT_EQ(rs[0]->entry.aliasCount, 5);
    EXPECT_EQ(as[0]->entry.index, 0);
    EXPECT_EQ(as[0]->entry.receiverId, 12);
    EXPECT_EQ(Field(as[0]->entry.text, 40), Padded("First one", 40));
    EXPECT_STREQ(as[0]->key(), "Firstone");
    EXPECT_EQ(as[1]->entry.index, 2);
    EXPECT_EQ(Field(as[1]->entry.text, 40), std::string(40, '\0'));  // present but empty
    EXPECT_EQ(as[2]->entry.index, 4);
    EXPECT_EQ(Field(as[2]->entry.text, 40), std::string(40, 'x'));
    EXPECT_EQ(std::string(as[2]->key()), std::string(40, 'x'));
    EXPECT_TRUE(Aliases(rs[1]).empty());
}

TEST_F(LoaderTest, ManufacturersAreListedAndLinkedByNameKey) {
    Load("[Receivers]\n0=A\n1=B\n2=C\n3=D\n"
         "[A]\nManufacturer=maker a\n[B]\nManufacturer=MAKERB\n[C]\nManufacturer=Nobody\n"
         "[D]\nManufacturer=\n"
         "[Manufacturers]\nCorvane=2\n0=MakerA\n1=\n2=Maker B\n4=Gap\n");
    auto ms = Manufacturers();
    ASSERT_EQ(ms.size(), 3u);
    EXPECT_EQ(ms[1]->entry.id, 1);
    EXPECT_EQ(Field(ms[1]->entry.name, 20), std::string(20, '\0'));
    EXPECT_STREQ(ms[2]->key, "MakerB");
    EXPECT_EQ(qel::HomeManufacturerId, 2);
    auto rs = Receivers();
    ASSERT_EQ(rs.size(), 4u);
    EXPECT_EQ(rs[0]->entry.manufacturerId, 0);
    EXPECT_EQ(rs[1]->entry.manufacturerId, 2);
    EXPECT_EQ(rs[2]->entry.manufacturerId, 0);  // no match
    EXPECT_EQ(rs[3]->entry.manufacturerId, 1);  // empty matches the empty entry
}

// Receivers link to the first manufacturer of their key, and match on the
// 19 characters a manufacturer field keeps: a maker's name of 20 never
// matches.
TEST_F(LoaderTest, ReceiversLinkToTheFirstManufacturerOfTheirKey) {
    Load("[Receivers]\n0=A\n1=B\n2=C\n"
         "[A]\nManufacturer=Maker C\n[B]\nManufacturer=ABCDEFGHIJKLMNOPQRST\n"
         "[C]\nManufacturer=Maker\tD\n"
         "[Manufacturers]\n0=makerc\n1=MAKER C\n2=ABCDEFGHIJKLMNOPQRST\n"
         "3=abcdefghijklmnopqrs\n4=Maker  D\n5=MakerD\n");
    auto rs = Receivers();
    ASSERT_EQ(rs.size(), 3u);
    EXPECT_EQ(rs[0]->entry.manufacturerId, 0);
    EXPECT_EQ(rs[1]->entry.manufacturerId, 3);
    EXPECT_EQ(rs[2]->entry.manufacturerId, 4);
}

TEST_F(LoaderTest, InitializeReportsWhetherBothListsHoldEntries) {
    EXPECT_EQ(Load("[Receivers]\n0=A\n[Manufacturers]\n0=M\n"), 0);
    EXPECT_EQ(Load("[Receivers]\n0=A\n"), 1);
    EXPECT_EQ(Load("[Manufacturers]\n0=M\n"), 1);
    EXPECT_EQ(Load(""), 1);
    EXPECT_EQ(qel::HomeManufacturerId, 1);
    EXPECT_EQ(qel::ReceiverList, nullptr);
}

// Node allocation fails at the nth node: the receiver or manufacturer list
// ends there with the entries before it; a lost alias is skipped and the
// next one is read.
TEST_F(LoaderTest, AllocationFailureKeepsWhatWasReadSoFar) {
    const std::string ini =
        "[Receivers]\n0=A\n1=B\n2=C\n"
        "[A]\nAliasN=2\nAlias0=a0\nAlias1=a1\n"
        "[B]\nAliasN=1\nAlias0=b0\n"
        "[C]\nAliasN=0\n"
        "[Manufacturers]\n0=M0\n1=M1\n";
    // Allocation order: receivers A B C, aliases a0 a1 b0, manufacturers M0 M1.
    struct Expect {
        std::vector<std::string> receivers;
        std::vector<std::string> aliases;  // of every receiver, in order
        std::vector<std::string> manufacturers;
    };
    const Expect all = {{"A", "B", "C"}, {"a0", "a1", "b0"}, {"M0", "M1"}};
    const Expect expect[] = {
        {{}, {}, {"M0", "M1"}},
        {{"A"}, {"a0", "a1"}, {"M0", "M1"}},
        {{"A", "B"}, {"a0", "a1", "b0"}, {"M0", "M1"}},
        {{"A", "B", "C"}, {"a1", "b0"}, {"M0", "M1"}},
        {{"A", "B", "C"}, {"a0", "b0"}, {"M0", "M1"}},
        {{"A", "B", "C"}, {"a0", "a1"}, {"M0", "M1"}},
        {{"A", "B", "C"}, {"a0", "a1", "b0"}, {}},
        {{"A", "B", "C"}, {"a0", "a1", "b0"}, {"M0"}},
        all,
    };
    for (int n = 1; n <= 9; ++n) {
        qel::SetNodeAllocationFailure(n);
        Load(ini);
        Expect got;
        for (const ReceiverRecord* r : Receivers()) {
            got.receivers.push_back(r->entry.name);
            for (const AliasNode* a : Aliases(r)) got.aliases.push_back(a->entry.text);
        }
        for (const ManufacturerNode* m : Manufacturers()) got.manufacturers.push_back(m->entry.name);
        const Expect& want = expect[n - 1];
        EXPECT_EQ(got.receivers, want.receivers) << "allocation " << n << " fails";
        EXPECT_EQ(got.aliases, want.aliases) << "allocation " << n << " fails";
        EXPECT_EQ(got.manufacturers, want.manufacturers) << "allocation " << n << " fails";
    }
    EXPECT_EQ(qel::SetNodeAllocationFailure(0), 8);  // the last load made all 8 nodes
}

// A receiver's own rows are one node allocation; when it fails, the list
// ends before that receiver, and every receiver kept answers with its rows
// whole. Entries naming one section share its rows without an allocation.
TEST_F(LoaderTest, AllocationFailureOfRowsEndsTheListBeforeTheReceiver) {
    const std::string ini =
        "[Receivers]\n0=A\n1=B\n2=a\n3=C\n"
        "[A]\nRxId=1\nParms1=7;7\nParms8=8\nAliasN=1\nAlias0=x\n"
        "[B]\nRxId=2\n"
        "[C]\nRxId=3\nParms2=1\n"
        "[Unknown]\nParms0=5\n"
        "[Manufacturers]\n0=M\n";
    ASSERT_EQ(Load(ini), 0);
    const auto whole = Receivers();
    ASSERT_EQ(whole.size(), 4u);
    EXPECT_EQ(whole[2]->rows, whole[0]->rows);  // "a" is section A
    EXPECT_EQ(whole[0]->ownRows, (1u << 1) | (1u << 8));
    std::vector<std::string> wholeRows;
    for (const ReceiverRecord* r : whole) {
        const auto x = Rows(*r).first;
        wholeRows.push_back(std::string(reinterpret_cast<const char*>(&x), sizeof x));
    }

    // Allocation order: receivers A B a C, A's rows, alias x, C's rows, M.
    struct Expect {
        std::vector<std::string> receivers;
        std::vector<std::string> aliases;
    } expect[] = {
        {{}, {}},
        {{"A"}, {"x"}},
        {{"A", "B"}, {"x"}},
        {{"A", "B", "a"}, {"x", "x"}},
        {{}, {}},
        {{"A", "B", "a", "C"}, {}},
        {{"A", "B", "a"}, {"x", "x"}},
        {{"A", "B", "a", "C"}, {"x", "x"}},
    };
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        qel::SetNodeAllocationFailure(n);
        Load(ini);
        Expect got;
        const auto rs = Receivers();
        for (std::size_t i = 0; i < rs.size(); ++i) {
            got.receivers.push_back(rs[i]->entry.name);
            for (const AliasNode* a : Aliases(rs[i])) got.aliases.push_back(a->entry.text);
            const auto x = Rows(*rs[i]).first;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(&x), sizeof x), wholeRows[i]) << i;
        }
        EXPECT_EQ(got.receivers, expect[n - 1].receivers);
        EXPECT_EQ(got.aliases, expect[n - 1].aliases);
        EXPECT_EQ(Manufacturers().size(), n == 8 ? 0u : 1u);
    }
    EXPECT_EQ(qel::SetNodeAllocationFailure(0), 8);
}

// Many list entries that name one section (in any case) share what is read
// from it: the load makes one alias node per alias key in the file, and
// every receiver still walks and finds all of them.
TEST_F(LoaderTest, EntriesNamingOneSectionShareItsAliases) {
    constexpr int kEntries = 200, kAliases = 200;
    std::string ini = "[Receivers]\n";
    const char* const spellings[] = {"Model12A", "model12a", "MODEL12A"};
    for (int n = 0; n < kEntries; ++n)
        ini += std::to_string(n) + "=" + spellings[n % 3] + "\n";
    ini += "[Model12A]\nRxId=7\nAliasN=" + std::to_string(kAliases) + "\n";
    for (int a = 0; a < kAliases; ++a) ini += "Alias" + std::to_string(a) + "=Alt" + std::to_string(a) + "\n";
    ini += "[Manufacturers]\n0=MakerA\n";
    qel::SetNodeAllocationFailure(0);
    ASSERT_EQ(Load(ini), 0);
    EXPECT_EQ(qel::SetNodeAllocationFailure(0), kEntries + kAliases + 1);

    const auto rs = Receivers();
    ASSERT_EQ(rs.size(), static_cast<std::size_t>(kEntries));
    for (const ReceiverRecord* r : rs) {
        const auto as = Aliases(r);
        ASSERT_EQ(as.size(), static_cast<std::size_t>(kAliases));
        EXPECT_EQ(as.back()->entry.index, kAliases - 1);
        EXPECT_EQ(as.back()->entry.receiverId, 7);
        EXPECT_STREQ(as.back()->entry.text, ("Alt" + std::to_string(kAliases - 1)).c_str());
    }
    // What a host sees: each spelling's first receiver answers for its
    // aliases, and the alias walk by id gives the first receiver's list.
    ReceiverEntry entry{};
    ASSERT_EQ(qel_GetReceiverEntryByNameOrAlias("Alt150", &entry), 0);
    EXPECT_STREQ(entry.name, "Model12A");
    int walked = 0;
    QelCursor cursor = nullptr;
    AliasEntry alias{};
    while (qel_GetNextAliasEntry(7, &cursor, &alias) == QEL_FOUND) ++walked;
    EXPECT_EQ(walked, kAliases);
    qel_Free();  // the shared list is freed once (the sanitizer build checks)
}

// Entries that come back to sections named far earlier in the list, in
// another order and case, share the aliases of the section's first entry,
// wherever in the list that one stands.
TEST_F(LoaderTest, EntriesComingBackToEarlierSectionsShareTheirAliases) {
    constexpr int kSections = 300;
    std::string ini = "[Receivers]\n";
    for (int n = 0; n < kSections; ++n) ini += std::to_string(n) + "=Model" + std::to_string(n) + "\n";
    for (int n = 0; n < kSections; ++n)
        ini += std::to_string(kSections + n) + "=MODEL" + std::to_string((n * 7) % kSections) + "\n";
    for (int n = 0; n < kSections; ++n)
        ini += "[Model" + std::to_string(n) + "]\nRxId=" + std::to_string(n) + "\nAliasN=1\nAlias0=Alt" +
               std::to_string(n) + "\n";
    ini += "[Manufacturers]\n0=MakerA\n";
    ASSERT_EQ(Load(ini), 0);

    const auto rs = Receivers();
    ASSERT_EQ(rs.size(), static_cast<std::size_t>(2 * kSections));
    for (std::size_t i = 0; i < rs.size(); ++i) {
        const int section = i < kSections ? static_cast<int>(i) : (static_cast<int>(i - kSections) * 7) % kSections;
        const auto as = Aliases(rs[i]);
        ASSERT_EQ(as.size(), 1u) << "entry " << i;
        EXPECT_STREQ(as[0]->entry.text, ("Alt" + std::to_string(section)).c_str()) << "entry " << i;
        EXPECT_EQ(rs[i]->sharesAliases, i >= kSections) << "entry " << i;
    }
}

// A section that says it has many aliases but holds no alias key costs no
// read per alias where the reads can list the section's keys.
TEST_F(LoaderTest, AliasCountWithoutAliasKeysCostsNoReads) {
#ifdef _WIN32
    GTEST_SKIP() << "the system's profile functions read every alias key";
#endif
    constexpr int kSections = 100;
    std::string ini = "[Receivers]\n", sections;
    for (int n = 0; n < kSections; ++n) {
        ini += std::to_string(n) + "=Model" + std::to_string(n) + "\n";
        sections += "[Model" + std::to_string(n) + "]\nAliasN=32767\nAlias9=nine\nParms00=x\n";
    }
    ini += sections + "[Manufacturers]\n0=MakerA\n";
    qel::platform::CountProfileReads();
    ASSERT_EQ(Load(ini), 0);
    // Some 30 reads per receiver for its section, a few for the lists; one
    // per alias key that is there (and one for the key "Parms00" could be).
    EXPECT_LT(qel::platform::CountProfileReads(), 40 * (kSections + 2));
    for (const ReceiverRecord* r : Receivers()) {
        const auto as = Aliases(r);
        ASSERT_EQ(as.size(), 1u);
        EXPECT_EQ(as[0]->entry.index, 9);
    }
}

}  // namespace
