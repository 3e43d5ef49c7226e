// Files that a careless edit, a wrong tool or a broken disk may leave where
// receiver.ini should be. Each loads without harm, the catalogue holds what
// the reading rules make of it, and qel_Initialize reports whether both
// lists came out non-empty.
#include "support/library.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qeltest::Library;
using qeltest::SharedLibrary;
using qeltest::TempDir;

// What the enumerators show of a catalogue.
struct Shown {
    std::vector<ReceiverEntry> receivers;
    std::vector<ManufacturerEntry> manufacturers;

    std::vector<std::string> ReceiverNames() const {
        std::vector<std::string> out;
        for (const ReceiverEntry& r : receivers) out.push_back(Text(r.name, sizeof r.name));
        return out;
    }
    std::vector<std::string> ManufacturerNames() const {
        std::vector<std::string> out;
        for (const ManufacturerEntry& m : manufacturers) out.push_back(Text(m.name, sizeof m.name));
        return out;
    }
    // A fixed-width field up to its first zero.
    static std::string Text(const char* field, std::size_t width) {
        std::size_t n = 0;
        while (n < width && field[n] != '\0') ++n;
        return std::string(field, n);
    }
};

class HostileTest : public ::testing::Test {
protected:
    const Library& lib = SharedLibrary();

    void TearDown() override { lib.Free(); }

    // Writes the bytes as receiver.ini in a fresh folder and loads it. A big
    // file gets an old modification time: Wine then keeps one parsed copy
    // instead of parsing the file again for every read.
    int Load(const std::string& bytes, bool big = false) {
        dir_ = std::make_unique<TempDir>();
        const fs::path file = dir_->Write("receiver.ini", bytes);
        if (big) fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));
        return lib.InitializeFrom(dir_->path());
    }

    Shown Show() const {
        Shown s;
        QelCursor cursor = nullptr;
        ReceiverEntry r;
        while (lib.GetNextReceiverEntry(&cursor, &r, 1) == QEL_FOUND) s.receivers.push_back(r);
        ManufacturerEntry m;
        while (lib.GetNextManufacturerEntry(&cursor, &m) == QEL_FOUND) s.manufacturers.push_back(m);
        return s;
    }

    std::vector<AliasEntry> Aliases(short id) const {
        std::vector<AliasEntry> out;
        QelCursor cursor = nullptr;
        AliasEntry a;
        while (lib.GetNextAliasEntry(id, &cursor, &a) == QEL_FOUND) out.push_back(a);
        return out;
    }

    // Every query finds nothing, as over a missing file.
    void ExpectEmpty() const {
        const Shown s = Show();
        EXPECT_TRUE(s.receivers.empty());
        EXPECT_TRUE(s.manufacturers.empty());
        ReceiverEntry r;
        EXPECT_EQ(lib.GetReceiverEntryById(255, &r), QEL_NOT_FOUND);
        EXPECT_EQ(lib.GetReceiverEntryByNameOrAlias("", &r), QEL_NOT_FOUND);
        ManufacturerEntry m;
        EXPECT_EQ(lib.GetManufacturerEntryById(0, &m), QEL_NOT_FOUND);
    }

    std::unique_ptr<TempDir> dir_;
};

// Deterministic noise: every byte value, NUL and line ends included.
std::string Garbage(std::size_t n, std::uint32_t seed) {
    std::string out(n, '\0');
    for (char& c : out) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    out[0] = 'x';  // never a byte-order mark
    return out;
}

std::string Utf16le(const std::string& latin1, bool mark) {
    std::string out = mark ? std::string("\xFF\xFE", 2) : std::string();
    for (char c : latin1) {
        out += c;
        out += '\0';
    }
    return out;
}

const char kSmall[] =
    "[Receivers]\n0=Model12A\n[Model12A]\nRxId=12\nManufacturer=MakerA\n"
    "[Manufacturers]\n0=MakerA\n";

// ---- Files that hold no catalogue, or a catalogue among noise -------------

TEST_F(HostileTest, BrokenFilesGiveWhatCanBeReadOfThem) {
    struct Case {
        const char* what;
        std::string bytes;
        int result;
        std::vector<std::string> receivers, manufacturers;
    } cases[] = {
        {"empty file", "", 1, {}, {}},
        {"only blanks and line ends", " \r\n\t\n\r\r\n  ", 1, {}, {}},
        {"binary garbage", Garbage(64 * 1024, 1), 1, {}, {}},
        {"garbage, then a catalogue", Garbage(64 * 1024, 2) + "\n" + kSmall, 0, {"Model12A"}, {"MakerA"}},
        {"a catalogue, then garbage in the manufacturer section",
         kSmall + std::string("1=MakerB\n") + Garbage(4096, 3), 0, {"Model12A"}, {"MakerA", "MakerB"}},
        {"UTF-16 with its byte-order mark",
         Utf16le("[Receivers]\r\n0=Mod\xE8le12\r\n[Mod\xE8le12]\r\nRxId=12\r\n[Manufacturers]\r\n"
                 "0=Fabricant\xC9\r\n", true),
         0, {"Mod\xE8le12"}, {"Fabricant\xC9"}},
        // Without the mark a UTF-16 file is read byte by byte: every name
        // ends at the NUL after its first character.
        {"UTF-16 without a byte-order mark", Utf16le(kSmall, false), 1, {}, {}},
        {"a manufacturer list only", "[Manufacturers]\n0=MakerA\n", 1, {}, {"MakerA"}},
        {"a receiver list only", "[Receivers]\n0=Model12A\n", 1, {"Model12A"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Load(c.bytes), c.result);
        const Shown s = Show();
        EXPECT_EQ(s.ReceiverNames(), c.receivers);
        EXPECT_EQ(s.ManufacturerNames(), c.manufacturers);
    }
}

TEST_F(HostileTest, Utf16FileIsReadInTheAnsiCodePage) {
    ASSERT_EQ(Load(Utf16le("[Receivers]\r\n0=Mod\xE8le12\r\n[Mod\xE8le12]\r\nRxId=12\r\n"
                           "AliasN=1\r\nAlias0=\xC9t\xE9\r\nManufacturer=fabricant\xC9\r\n"
                           "[Manufacturers]\r\n0=MakerA\r\n1=Fabricant\xC9\r\n",
                           true)),
              0);
    ReceiverEntry r{};
    ASSERT_EQ(lib.GetReceiverEntryByNameOrAlias("\xC9t\xE9", &r), QEL_FOUND);
    EXPECT_EQ(r.id, 12);
    EXPECT_EQ(r.manufacturerId, 1);  // only A-Z fold, and both spell the \xC9 alike
    EXPECT_STREQ(r.manufacturer, "fabricant\xC9");
}

// ---- Lines and values far longer than any field ---------------------------

TEST_F(HostileTest, MegabyteLinesAreCutAndTheLinesAfterThemStillCount) {
    const std::string mega(1 << 20, 'B');
    const std::string ini = "[Receivers]\n0=Model12A\n1=" + mega + "\n" +
                            std::string(1 << 20, 'x') + "\n"  // a line with no '='
                            "2=Model12C\n"
                            "[" + mega + "]\nRxId=99\n"
                            "[Model12A]\nRxId=42" + mega + "\nManufacturer=" + mega +
                            "\nAlias0=" + mega + "\nAliasN=1\n"
                            "[Manufacturers]\n0=MakerA\n";
    ASSERT_EQ(Load(ini, true), 0);
    const Shown s = Show();
    EXPECT_EQ(s.ReceiverNames(), (std::vector<std::string>{"Model12A", std::string(20, 'B'), "Model12C"}));
    ASSERT_EQ(s.receivers.size(), 3u);
    EXPECT_EQ(s.receivers[0].id, 42);  // the leading digits count
    EXPECT_EQ(std::string(s.receivers[0].manufacturer), std::string(19, 'B'));
    EXPECT_EQ(s.receivers[1].id, 255);  // its section is named by the full line, not by 20 bytes
    const std::vector<AliasEntry> aliases = Aliases(42);
    ASSERT_EQ(aliases.size(), 1u);
    EXPECT_EQ(std::string(aliases[0].text, 40), std::string(40, 'B'));
}

TEST_F(HostileTest, TenThousandCharacterValuesFillTheirFieldsAndNoMore) {
    const auto times = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    const std::string ini =
        "[Receivers]\n0=Model12A\n1=" + std::string(10000, 'N') + "\n"
        "[Model12A]\n"
        "RxId=" + std::string(9998, '0') + "12\n"   // only 29 characters of a number count
        "OldRxId=-5" + std::string(9998, 'x') + "\n"
        "AliasN=2\nAlias0=" + std::string(10000, 'a') + "\nAlias1=" + times("b c ", 2500) + "\n"
        "Manufacturer=" + std::string(10000, 'm') + "\n"
        "L2=" + std::string(10000, 'Y') + "\n"
        "Enabled=Yes" + std::string(9997, 's') + "\n"
        "Parms=" + times("0.5;", 2500) + "\n"
        "Parms3=" + times("7;", 5000) + "\n"
        "BBNGSCode=" + std::string(10000, 'c') + "\n"
        "BBManufacturer=" + std::string(10000, 'f') + "\n"
        "BBType=" + std::string(10000, 't') + "\n"
        "BBModel=" + std::string(10000, 'o') + "\n"
        "[Manufacturers]\n0=MakerA\n1=" + std::string(10000, 'm') + "\n";
    ASSERT_EQ(Load(ini, true), 0);

    const Shown s = Show();
    ASSERT_EQ(s.receivers.size(), 2u);
    EXPECT_EQ(std::string(s.receivers[1].name, 20), std::string(20, 'N'));
    const ReceiverEntry& r = s.receivers[0];
    EXPECT_EQ(r.id, 0);
    EXPECT_EQ(r.oldId, -5);
    EXPECT_EQ(r.flags, 0u);  // neither value is "Yes"
    EXPECT_EQ(std::string(r.manufacturer), std::string(19, 'm'));
    // The manufacturer's 20-character key is longer than any search key.
    EXPECT_EQ(r.manufacturerId, 0);
    EXPECT_EQ(std::string(s.manufacturers[1].name, 20), std::string(20, 'm'));
    for (double p : r.parms) EXPECT_EQ(p, 0.5);

    ExtendedObsParms rows{};
    EXPECT_EQ(lib.GetExtendedObsParms(0, &rows), QEL_DISABLED);
    for (double v : rows.rows[3]) EXPECT_EQ(v, 7.0);

    BlueBookEntry book{};
    EXPECT_EQ(lib.GetBlueBookEntryById(0, &book), QEL_DISABLED);
    EXPECT_EQ(std::string(book.ngsCode, 4), std::string("ccc\0", 4));
    EXPECT_EQ(std::string(book.manufacturer, 20), std::string(18, 'F') + std::string(2, '\0'));
    EXPECT_EQ(std::string(book.type, 24), std::string(22, 'T') + std::string(2, '\0'));
    EXPECT_EQ(std::string(book.model, 10), std::string(8, 'O') + std::string(2, '\0'));

    const std::vector<AliasEntry> aliases = Aliases(0);
    ASSERT_EQ(aliases.size(), 2u);
    EXPECT_EQ(std::string(aliases[0].text, 40), std::string(40, 'a'));
    EXPECT_EQ(std::string(aliases[1].text, 40), times("b c ", 10));
    // The 40-character key of the first alias is longer than any search
    // key; the second one's blanks leave a key of 20.
    ReceiverEntry found{};
    EXPECT_EQ(lib.GetReceiverEntryByNameOrAlias(std::string(40, 'a').c_str(), &found), QEL_NOT_FOUND);
    EXPECT_EQ(lib.GetReceiverEntryByNameOrAlias(times("bc", 10).c_str(), &found), QEL_DISABLED);
}

// ---- NUL bytes --------------------------------------------------------------

TEST_F(HostileTest, NulByteEndsANameOrValueButNotItsLine) {
    using namespace std::string_literals;
    const std::string ini =
        "[Receivers]\n0=Mod\0el12A\n1=Model12B\n"
        "[Mod]\nRxId=1\0" "2\nRx\0Id=7\nManufacturer=Mak\0erA\nAliasN=2\nAlias0=al\0pha\nAlias1=\0beta\n"
        "[Model12B]\nRxId=2\n"
        "[Manufacturers]\n0=MakerZ\n1=Mak\n2=Maker\0B\n"s;
    ASSERT_EQ(Load(ini), 0);
    const Shown s = Show();
    EXPECT_EQ(s.ReceiverNames(), (std::vector<std::string>{"Mod", "Model12B"}));
    EXPECT_EQ(s.ManufacturerNames(), (std::vector<std::string>{"MakerZ", "Mak", "Maker"}));
    ASSERT_EQ(s.receivers.size(), 2u);
    EXPECT_EQ(s.receivers[0].id, 1);
    EXPECT_EQ(s.receivers[1].id, 2);
    EXPECT_STREQ(s.receivers[0].manufacturer, "Mak");
    EXPECT_EQ(s.receivers[0].manufacturerId, 1);
    const std::vector<AliasEntry> aliases = Aliases(1);
    ASSERT_EQ(aliases.size(), 2u);
    EXPECT_STREQ(aliases[0].text, "al");
    EXPECT_STREQ(aliases[1].text, "");  // present, so stored, with empty text
}

// ---- The largest lists --------------------------------------------------------

TEST_F(HostileTest, ListOfMoreThan32768EntriesEndsAtKey32767) {
    std::string ini =
        "[Receivers]\n0=Model12A\n1=Model12B\n"
        "[Model12A]\nManufacturer=M32767\n[Model12B]\nManufacturer=M32768\n"
        "[Manufacturers]\n";
    for (int n = 0; n < 32770; ++n) ini += std::to_string(n) + "=M" + std::to_string(n) + "\n";
    ASSERT_EQ(Load(ini, true), 0);

    const Shown s = Show();
    ASSERT_EQ(s.manufacturers.size(), 32768u);
    EXPECT_EQ(s.manufacturers.back().id, 32767);
    EXPECT_STREQ(s.manufacturers.back().name, "M32767");
    ASSERT_EQ(s.receivers.size(), 2u);
    EXPECT_EQ(s.receivers[0].manufacturerId, 32767);
    EXPECT_EQ(s.receivers[1].manufacturerId, 0);  // M32768 was never read
    ManufacturerEntry m{};
    EXPECT_EQ(lib.GetManufacturerEntryById(32767, &m), QEL_FOUND);
    EXPECT_EQ(lib.GetManufacturerEntryById(static_cast<short>(-32768), &m), QEL_NOT_FOUND);
    EXPECT_EQ(lib.GetManufacturerEntryByName("m 32767", &m), QEL_FOUND);
    EXPECT_EQ(m.id, 32767);
}

TEST_F(HostileTest, AliasN32767ReadsEveryAliasKeyOfSeveralReceivers) {
    // Many: every eighth alias key and the last one; Sparse: three keys.
    // Both read all 32767 keys. The other counts wrap below zero and read
    // nothing. (Wine finds a key by a scan of its section, so a section of
    // 32767 keys read 32767 times would cost minutes there.)
    std::string ini =
        "[Receivers]\n0=Many\n1=Sparse\n2=Wrapped\n3=Minus\n"
        "[Sparse]\nRxId=2\nAliasN=32767\nAlias0=s0\nAlias16383=s16383\nAlias32766=s32766\nAlias32767=no\n"
        "[Wrapped]\nRxId=3\nAliasN=40000\nAlias0=w0\n"
        "[Minus]\nRxId=4\nAliasN=65535\nAlias0=m0\n"
        "[Manufacturers]\n0=MakerA\n"
        "[Many]\nRxId=1\nAliasN=32767\n";
    std::vector<int> stored;
    for (int a = 0; a < 32768; ++a) {
        if (a % 8 != 0 && a < 32766) continue;
        ini += "Alias" + std::to_string(a) + "=f" + std::to_string(a) + "\n";
        if (a < 32767) stored.push_back(a);
    }
    ASSERT_EQ(Load(ini, true), 0);

    const std::vector<AliasEntry> many = Aliases(1);
    ASSERT_EQ(many.size(), stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        ASSERT_EQ(many[i].index, stored[i]);
        ASSERT_EQ(many[i].receiverId, 1);
        ASSERT_EQ(Shown::Text(many[i].text, 40), "f" + std::to_string(stored[i]));
    }
    EXPECT_EQ(many.back().index, 32766);
    const std::vector<AliasEntry> sparse = Aliases(2);
    ASSERT_EQ(sparse.size(), 3u);
    EXPECT_EQ(sparse[1].index, 16383);
    EXPECT_EQ(sparse[2].index, 32766);
    EXPECT_TRUE(Aliases(3).empty());
    EXPECT_TRUE(Aliases(4).empty());

    const Shown s = Show();
    ASSERT_EQ(s.receivers.size(), 4u);
    EXPECT_EQ(s.receivers[0].aliasCount, 32767);
    EXPECT_EQ(s.receivers[1].aliasCount, 32767);
    EXPECT_EQ(s.receivers[2].aliasCount, -25536);
    EXPECT_EQ(s.receivers[3].aliasCount, -1);
    ReceiverEntry r{};
    ASSERT_EQ(lib.GetReceiverEntryByNameOrAlias("f32766", &r), QEL_FOUND);
    EXPECT_EQ(r.id, 1);
    EXPECT_EQ(lib.GetReceiverEntryByNameOrAlias("f32767", &r), QEL_NOT_FOUND);
    ASSERT_EQ(lib.GetReceiverEntryByNameOrAlias("s32766", &r), QEL_FOUND);
    EXPECT_EQ(r.id, 2);
    EXPECT_EQ(lib.GetReceiverEntryByNameOrAlias("w0", &r), QEL_NOT_FOUND);
}

// ---- Where the file should be ------------------------------------------------

TEST_F(HostileTest, FolderOrFileInPlaceOfTheConfigurationFolderLoadsNothing) {
    TempDir dir;
    fs::create_directory(dir.path() / "receiver.ini");
    EXPECT_EQ(lib.InitializeFrom(dir.path()), 1);
    ExpectEmpty();

    // A regular file given as the folder.
    const fs::path file = dir.Write("plain.ini", kSmall);
    EXPECT_EQ(lib.InitializeFrom(file), 1);
    ExpectEmpty();
}

TEST_F(HostileTest, FileRemovedBetweenTwoLoadsEmptiesTheCatalogueUntilItIsBack) {
    ASSERT_EQ(Load(kSmall), 0);
    ReceiverEntry r{};
    ASSERT_EQ(lib.GetReceiverEntryById(12, &r), QEL_FOUND);

    fs::remove(dir_->path() / "receiver.ini");
    EXPECT_EQ(lib.Initialize(nullptr), 1);
    ExpectEmpty();

    dir_->Write("receiver.ini",
                "[Receivers]\n0=Model13B\n[Model13B]\nRxId=13\n[Manufacturers]\n0=MakerB\n");
    EXPECT_EQ(lib.Initialize(nullptr), 0);
    EXPECT_EQ(lib.GetReceiverEntryById(12, &r), QEL_NOT_FOUND);
    ASSERT_EQ(lib.GetReceiverEntryById(13, &r), QEL_FOUND);
    EXPECT_STREQ(r.name, "Model13B");
}

}  // namespace
