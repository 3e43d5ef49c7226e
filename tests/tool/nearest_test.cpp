// Near misses, computed against a catalogue loaded into the library.
#include "view/nearest.h"

#include "support/library.h"

#include <gtest/gtest.h>

namespace {

using qelvan::NearestReceivers;

const char kCatalogue[] =
    "[Manufacturers]\n0=MakerA\n"
    "[Receivers]\n0=Model12A\n1=ModelB200\n2=Model 12 B\n3=Retired\n4=Twin\n"
    "[Model12A]\nRxId=10\nManufacturer=MakerA\nAliasN=1\nAlias0=M12 Survey\n"
    "[ModelB200]\nRxId=20\nManufacturer=MakerA\nAliasN=2\nAlias0=B200\nAlias1=Model 12 AX\n"
    "[Model 12 B]\nRxId=30\nManufacturer=MakerA\n"
    "[Retired]\nRxId=40\nManufacturer=MakerA\nEnabled=No\nAliasN=1\nAlias0=OLDIE 7\n"
    // Shares RxId 10: the alias walk would answer Model12A's aliases.
    "[Twin]\nRxId=10\nManufacturer=MakerA\n";

class NearestTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.Write("receiver.ini", kCatalogue);
        ASSERT_EQ(qel_Initialize(qeltest::Narrow(dir_.path()).c_str()), 0);
    }
    qeltest::TempDir dir_;
};

TEST_F(NearestTest, ComparesKeysAndOrdersByDistanceThenCatalogue) {
    // "model12b" is 0 from Model 12 B's key, 1 from Model12A's and 2 from
    // the alias "Model 12 AX", so ModelB200 comes third, via that alias.
    const auto s = NearestReceivers("  MODEL 12b ");
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].name, "Model 12 B");
    EXPECT_EQ(s[0].distance, 0u);
    EXPECT_FALSE(s[0].via_alias);
    EXPECT_EQ(s[1].name, "Model12A");
    EXPECT_EQ(s[1].distance, 1u);
    EXPECT_EQ(s[2].name, "ModelB200");
    EXPECT_EQ(s[2].matched, "Model 12 AX");
    EXPECT_TRUE(s[2].via_alias);
    EXPECT_EQ(s[2].distance, 2u);
}

TEST_F(NearestTest, AReceiverSharingAnIdIsNotCreditedWithTheFirstOnesAliases) {
    const auto s = NearestReceivers("M12 Survey", 5);
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].name, "Model12A");
    EXPECT_EQ(s[0].distance, 0u);
    for (const auto& x : s) {
        if (x.name == "Twin") {
            EXPECT_FALSE(x.via_alias);
        }
    }
}

TEST_F(NearestTest, AliasesCountOnceAndDisabledReceiversAreIncluded) {
    const auto s = NearestReceivers("oldie7", 2);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].id, 40);
    EXPECT_TRUE(s[0].via_alias);
    EXPECT_EQ(s[0].matched, "OLDIE 7");
    EXPECT_EQ(s[0].distance, 0u);

    const auto b = NearestReceivers("b200x", 10);
    ASSERT_EQ(b.size(), 5u);  // one entry per receiver
    EXPECT_EQ(b[0].name, "ModelB200");
    EXPECT_EQ(b[0].matched, "B200");
    EXPECT_EQ(b[0].distance, 1u);
}

TEST_F(NearestTest, OnlyTheFirst39CharactersOfTheTextCount) {
    const auto s = NearestReceivers("Model12A" + std::string(31, 'q') + "zzzz", 1);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].name, "Model12A");
    EXPECT_EQ(s[0].distance, 31u);
}

TEST(NearestReceivers, APartOfANameFindsItBeforeShorterNames) {
    // Names from the IGS table: on the whole key, "NETR" is nearer to the
    // short names than to "TRIMBLENETR9", which holds it.
    qeltest::TempDir dir;
    dir.Write("receiver.ini",
              "[Manufacturers]\n0=TRIMBLE\n[Receivers]\n0=CHC P2\n1=NOV 15A\n2=TRIMBLE NETR9\n"
              "[CHC P2]\nRxId=1\n[NOV 15A]\nRxId=2\n[TRIMBLE NETR9]\nRxId=3\n");
    ASSERT_EQ(qel_Initialize(qeltest::Narrow(dir.path()).c_str()), 0);
    const auto s = NearestReceivers("NetR", 2);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].name, "TRIMBLE NETR9");
    EXPECT_EQ(s[0].distance, 8u);  // still the distance between the whole keys
}

TEST(PartDistance, CountsEditsToTheBestRunOfTheWhole) {
    EXPECT_EQ(qelvan::PartDistance("", "abc"), 0u);
    EXPECT_EQ(qelvan::PartDistance("netr", "TRIMBLENETR9"), 0u);
    EXPECT_EQ(qelvan::PartDistance("tre3", "JAVADTRE_3"), 1u);
    EXPECT_EQ(qelvan::PartDistance("abcd", "ab"), 2u);  // longer than the whole
}

TEST(KeyDistance, CountsEditsWithoutRegardToAsciiCase) {
    EXPECT_EQ(qelvan::KeyDistance("", ""), 0u);
    EXPECT_EQ(qelvan::KeyDistance("abc", ""), 3u);
    EXPECT_EQ(qelvan::KeyDistance("TrimbleNetR9", "trimblenetr9"), 0u);
    EXPECT_EQ(qelvan::KeyDistance("TRIMBLE_NETR9", "TRIMBLENETR9"), 1u);
    EXPECT_EQ(qelvan::KeyDistance("kitten", "sitting"), 3u);
    EXPECT_EQ(qelvan::KeyDistance("\xC4x", "\xE4x"), 1u);  // bytes from 128 up are not folded
}

}  // namespace
