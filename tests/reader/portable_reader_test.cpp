// Tests of the portable profile reader: every row of the shared case table,
// then loading from disk, the parsed structure, and a catalogue-sized file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "ini/profile_reader.h"
#include "reader/profile_cases.h"

namespace {

using namespace std::string_literals;
using qel::ProfileFile;
using qel::test::ProfileCase;
using qel::test::ProfileCases;

constexpr char kSentinel = '\x5A';
constexpr int kGuard = 8;

// ---- The case table ---------------------------------------------------------

// Tools read a reader that keeps the file's structure directly; the library
// reads through a cursor over one that keeps only what reads need. Every
// row must come out the same both ways.
enum class ReadPath { kDirect, kCursor };

class PortableReaderCase
    : public ::testing::TestWithParam<std::tuple<std::size_t, ReadPath>> {};

TEST_P(PortableReaderCase, MatchesTable) {
    const ProfileCase& c = ProfileCases()[std::get<0>(GetParam())];
    const bool viaCursor = std::get<1>(GetParam()) == ReadPath::kCursor;
    ProfileFile file;
    file.LoadFromMemory(c.file.data(), c.file.size(),
                        viaCursor ? ProfileFile::Keep::ReadsOnly : ProfileFile::Keep::Structure);
    ProfileFile::Cursor cursor(file);

    if (c.read == ProfileCase::Read::kInt) {
        EXPECT_EQ(viaCursor ? cursor.GetInt(c.section, c.key, c.intDef)
                            : file.GetInt(c.section, c.key, c.intDef),
                  c.expectedInt);
        return;
    }
    // The buffer is larger than the size passed, and filled with a sentinel,
    // so that any byte written past the terminator shows.
    std::vector<char> buffer(static_cast<std::size_t>(c.size) + kGuard, kSentinel);
    const int ret = viaCursor ? cursor.GetString(c.section, c.key, c.def, buffer.data(), c.size)
                              : file.GetString(c.section, c.key, c.def, buffer.data(), c.size);
    ASSERT_EQ(ret, c.expectedRet);
    std::size_t untouchedFrom = 0;
    if (c.size > 0) {
        EXPECT_EQ(std::string(buffer.data(), static_cast<std::size_t>(ret)), c.expected);
        EXPECT_EQ(buffer[static_cast<std::size_t>(ret)], '\0');
        untouchedFrom = static_cast<std::size_t>(ret) + 1;
    }
    for (std::size_t i = untouchedFrom; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], kSentinel) << "byte " << i << " was written";
}

INSTANTIATE_TEST_SUITE_P(
    Table, PortableReaderCase,
    ::testing::Combine(::testing::Range<std::size_t>(0, ProfileCases().size()),
                       ::testing::Values(ReadPath::kDirect, ReadPath::kCursor)),
    [](const ::testing::TestParamInfo<std::tuple<std::size_t, ReadPath>>& info) {
        return std::string(ProfileCases()[std::get<0>(info.param)].id) +
               (std::get<1>(info.param) == ReadPath::kCursor ? "_Cursor" : "");
    });

// ---- Loading from disk -------------------------------------------------------

// A fresh directory under the system's temporary directory, removed again.
class TempDir {
public:
    TempDir() {
        const auto base = std::filesystem::temp_directory_path();
        for (int i = 0;; ++i) {
            path_ = base / ("qel_reader_" + std::to_string(i));
            if (std::filesystem::create_directory(path_)) break;
        }
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string Write(const std::string& name, const std::string& bytes) const {
        const auto file = path_ / name;
        std::ofstream(file, std::ios::binary).write(bytes.data(),
                                                     static_cast<std::streamsize>(bytes.size()));
        return file.string();
    }
    std::string PathOf(const std::string& name) const { return (path_ / name).string(); }
    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// A reader that cannot load behaves as for a missing file: every read gives
// its default, and whatever was loaded before is gone.
void ExpectEmpty(const ProfileFile& file) {
    char buffer[16];
    EXPECT_FALSE(file.Loaded());
    EXPECT_TRUE(file.Sections().empty());
    EXPECT_EQ(file.GetString("s", "k", "\"dflt\"  ", buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "dflt");
    EXPECT_EQ(file.GetInt("s", "k", -7), static_cast<unsigned>(-7));
    EXPECT_EQ(file.FindSection("s"), nullptr);
}

TEST(PortableReaderLoad, UnreadablePathLeavesReaderEmpty) {
    TempDir dir;
    const std::string loaded = dir.Write("loaded.ini", "[s]\r\nk=v\r\n");
    const std::string paths[] = {dir.PathOf("missing.ini"), dir.Path(),
                                 dir.PathOf("no-folder/missing.ini")};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        ProfileFile file;
        ASSERT_TRUE(file.Load(loaded.c_str()));
        EXPECT_FALSE(file.Load(path.c_str()));
        ExpectEmpty(file);
    }
    ProfileFile none;
    EXPECT_FALSE(none.Load(nullptr));
    ExpectEmpty(none);
}

// Descriptors this process has open (natively), or -1 where they cannot
// be counted.
int OpenDescriptors() {
#ifdef _WIN32
    return -1;
#else
    std::error_code ec;
    int n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return ec ? -1 : n;
#endif
}

// A file that cannot be buffered (memory runs out, as for a sparse 1 TB
// file) is closed all the same: no descriptor stays open, and on Windows
// the file is not held open against removal.
TEST(PortableReaderLoad, FailedReadClosesTheFile) {
    TempDir dir;
    const std::string path = dir.Write("huge.ini", "[s]\nk=v\n");
    const int before = OpenDescriptors();
    for (int i = 0; i < 5; ++i) {
        ProfileFile file;
        qel::FailNextProfileRead();
        EXPECT_THROW(file.Load(path.c_str()), std::bad_alloc);
        EXPECT_FALSE(file.Loaded());
    }
    if (before >= 0) {
        EXPECT_EQ(OpenDescriptors(), before);
    }
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::remove(path, ec)) << ec.message();
    // The seam fails one read only.
    ProfileFile file;
    EXPECT_TRUE(file.Load(dir.Write("small.ini", "[s]\nk=v\n").c_str()));
}

TEST(PortableReaderLoad, EmptyFileLoadsWithNoSections) {
    TempDir dir;
    ProfileFile file;
    ASSERT_TRUE(file.Load(dir.Write("empty.ini", "").c_str()));
    EXPECT_TRUE(file.Loaded());
    EXPECT_TRUE(file.Sections().empty());
    char buffer[8];
    EXPECT_EQ(file.GetString("s", "k", "000", buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "000");
}

// Load reads the bytes unchanged: CR-only line ends, NUL, bytes >= 0x80.
TEST(PortableReaderLoad, FileReadsLikeItsBytes) {
    TempDir dir;
    const std::string bytes = "[s]\rk=ab\0cd\rj=\xC3\xA9\x81\r\n"s;
    ProfileFile file;
    ASSERT_TRUE(file.Load(dir.Write("bytes.ini", bytes).c_str()));
    char buffer[16];
    EXPECT_EQ(file.GetString("s", "k", "", buffer, sizeof buffer), 2);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(file.GetString("s", "j", "", buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "\xC3\xA9\x81");
}

// Line ends are found eight bytes at a time: a value of every length up to
// two words, ended by LF, CR or CR LF, with bytes next to CR and LF in
// value inside it (0x0B, 0x0C and 0x0E, 0x01), reads whole, and so does the
// line after it, in both kinds of reader.
TEST(PortableReaderLoad, LineEndsAtEveryPlaceOfAWord) {
    const std::string filler = "a\x0c\x0e\x01b\x0b=c";
    for (const std::string end : {"\n", "\r", "\r\n"}) {
        for (std::size_t length = 0; length <= 17; ++length) {
            std::string value;
            for (std::size_t i = 0; i < length; ++i) value += filler[i % filler.size()];
            // What a read gives: the value without blanks at either end.
            std::string expected = value;
            while (!expected.empty() && (expected.back() == '\x0b' || expected.back() == '\x0c'))
                expected.pop_back();
            const std::string text = "[s]" + end + "k=" + value + end + "j=2" + end;
            for (ProfileFile::Keep keep : {ProfileFile::Keep::Structure, ProfileFile::Keep::ReadsOnly}) {
                ProfileFile file;
                file.LoadFromMemory(text.data(), text.size(), keep);
                ProfileFile::Cursor cursor(file);
                char k[32], j[32];
                cursor.GetString("s", "k", "none", k, sizeof k);
                cursor.GetString("s", "j", "none", j, sizeof j);
                EXPECT_EQ(std::string(k), expected) << "length " << length << ", end " << end.size();
                EXPECT_STREQ(j, "2") << "length " << length << ", end " << end.size();
            }
        }
    }
}

TEST(PortableReaderLoad, MovedReaderKeepsItsContent) {
    ProfileFile first;
    first.LoadFromMemory("[s]\nk=v\n", 8);
    ProfileFile second(std::move(first));
    ProfileFile third;
    third = std::move(second);
    EXPECT_FALSE(first.Loaded());
    EXPECT_FALSE(second.Loaded());
    char buffer[4];
    EXPECT_EQ(third.GetString("s", "k", "", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "v");
    third.Clear();
    ExpectEmpty(third);
}

// ---- The parsed structure -------------------------------------------------

TEST(PortableReaderStructure, SectionsEntriesAndLineNumbers) {
    const std::string text =
        "junk before any header\r\n"  // 1: belongs to no section
        "[ One ]\r\n"                 // 2
        "a = 1\r"                     // 3: lone CR
        "; comment\n"                 // 4
        "\r\n"                        // 5: blank
        "b\r\n"                       // 6: no '='
        "[two]\n"                     // 7
        "A=first\n"                   // 8
        "a=second\n"                  // 9
        "[ONE]\r\n"                   // 10: same name as line 2
        "c=3\r\n";                    // 11
    ProfileFile file;
    file.LoadFromMemory(text.data(), text.size());

    const auto& sections = file.Sections();
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].name, "One");
    EXPECT_EQ(sections[0].line, 2);
    ASSERT_EQ(sections[0].entries.size(), 2u);
    EXPECT_EQ(sections[0].entries[0].name, "a");
    EXPECT_EQ(sections[0].entries[0].value, "1");
    EXPECT_TRUE(sections[0].entries[0].hasValue);
    EXPECT_EQ(sections[0].entries[0].line, 3);
    EXPECT_EQ(sections[0].entries[1].name, "b");
    EXPECT_FALSE(sections[0].entries[1].hasValue);
    EXPECT_EQ(sections[0].entries[1].line, 6);
    EXPECT_EQ(sections[1].line, 7);
    EXPECT_EQ(sections[1].entries.size(), 2u);  // duplicates are kept in the structure
    EXPECT_EQ(sections[2].name, "ONE");
    EXPECT_EQ(sections[2].line, 10);

    // Lookups trim and fold the names asked for and take the first match.
    EXPECT_EQ(file.FindSection(" one\t"), &sections[0]);
    EXPECT_EQ(file.FindSection("three"), nullptr);
    const ProfileFile::Entry* entry = file.FindEntry("TWO", " a ");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->value, "first");
    EXPECT_EQ(entry->line, 8);
    EXPECT_EQ(file.FindEntry("one", "c"), nullptr);  // only the first [one] is searched
    EXPECT_EQ(file.FindEntry("nowhere", "a"), nullptr);
}

// ---- Catalogue-sized files ------------------------------------------------

// Many sections, one of them with many keys, and a line of more than 1 MB.
// A read of every key finishes quickly only if sections and keys are found
// without scanning the whole file.
TEST(PortableReaderScale, CatalogueSizedFile) {
    constexpr int kSections = 32768;
    constexpr int kKeys = 8;
    constexpr int kWideKeys = 5000;
    std::string text;
    text.reserve(kSections * 120 + kWideKeys * 24 + (2u << 20));
    for (int s = 0; s < kSections; ++s) {
        text += "[Model" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < kKeys; ++k)
            text += "Key" + std::to_string(k) + "=" + std::to_string(s * 10 + k) + "\r\n";
    }
    // A section wide enough to be searched through its own index, with the
    // same rules as a small one: first match wins, a line without '=' hides
    // later values, names fold.
    text += "[Wide]\r\nHidden\r\nhidden=no\r\n";
    for (int k = 0; k < kWideKeys; ++k)
        text += "W" + std::to_string(k) + "=" + std::to_string(k) + "\n";
    text += "w17=duplicate\n";
    text += "[Model0]\r\nKey0=duplicate section\r\n";
    text += "[Long]\r\nline=" + std::string(1 << 20, 'L') + "\r\nafter=yes\r\n";

    ProfileFile file;
    file.LoadFromMemory(text.data(), text.size());
    ASSERT_EQ(file.Sections().size(), static_cast<std::size_t>(kSections) + 3);

    for (int s = 0; s < kSections; ++s) {
        const std::string section = "model" + std::to_string(s);
        for (int k = 0; k < kKeys; ++k) {
            const std::string key = "KEY" + std::to_string(k);
            ASSERT_EQ(file.GetInt(section.c_str(), key.c_str(), -1),
                      static_cast<unsigned>(s * 10 + k))
                << section << "/" << key;
        }
    }
    for (int k = 0; k < kWideKeys; ++k) {
        const std::string key = "w" + std::to_string(k);
        ASSERT_EQ(file.GetInt("Wide", key.c_str(), -1), static_cast<unsigned>(k)) << key;
    }
    char buffer[128];
    EXPECT_EQ(file.GetString("Wide", "HIDDEN", "dflt", buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "dflt");
    EXPECT_EQ(file.GetString("Wide", "missing", "dflt", buffer, sizeof buffer), 4);
    EXPECT_EQ(file.GetString("Long", "line", "", buffer, sizeof buffer), 127);
    EXPECT_EQ(std::string(buffer), std::string(127, 'L'));
    EXPECT_EQ(file.GetString("Long", "after", "", buffer, sizeof buffer), 3);
}

}  // namespace

// ---- The cursor the library reads with ------------------------------------

// Whatever the order of the reads (the cursor searches from the entry it
// found last and splits a section only as far as reads need it), and with
// a section held or not between reads of others, a read gives what the
// reader that keeps the whole structure gives: the first of duplicate
// names in any case, a line without '=' hiding a later value.
TEST(PortableReaderCursor, AnswersLikeTheReaderInAnyOrder) {
    const std::string text =
        "[S]\r\nb=1\r\nA=2\r\n;a=comment\r\nc\r\na=3\r\nC=4\r\nParms0=5\r\nParms1=6\r\n"
        "B=7\r\n d = 8 \r\n=9\r\nAlias0=10\r\n"
        "[T]\nb=t1\nparms1=t2\n[s]\nb=hidden\nz=hidden too\n[Wide]\n";
    std::string wide = text;
    for (int k = 0; k < 600; ++k) wide += "W" + std::to_string(k) + "=" + std::to_string(k) + "\n";
    wide += "w3=duplicate\nb=last\n[Wide2]\n";
    // A second section with a table of its keys: the same names in the same
    // places, other values.
    for (int k = 0; k < 600; ++k) wide += "w" + std::to_string(k) + "=two" + std::to_string(k) + "\n";
    const std::vector<std::string> keys = {"b", "a", "A", "c", "C", "B", "d", "", "parms0",
                                           "PARMS1", "Parms2", "alias0", "z", "w3", "W599",
                                           ";a", "missing"};
    const std::vector<std::string> sections = {"S", "s", "T", "Wide", "none", "wide2"};
    ProfileFile whole;
    whole.LoadFromMemory(wide.data(), wide.size());
    ProfileFile lean;
    lean.LoadFromMemory(wide.data(), wide.size(), ProfileFile::Keep::ReadsOnly);

    std::uint32_t state = 12345;
    auto next = [&state](std::size_t n) {
        state = state * 1103515245u + 12345u;
        return static_cast<std::size_t>((state >> 8) % n);
    };
    for (int run = 0; run < 300; ++run) {
        ProfileFile::Cursor cursor(lean);
        for (int r = 0; r < 40; ++r) {
            // Mostly the same section as the read before, in key order,
            // backwards or at random.
            const std::string& section = sections[run % 3 == 0 ? next(sections.size()) : 0];
            const std::size_t k = run % 3 == 1 ? static_cast<std::size_t>(r) % keys.size()
                                  : run % 3 == 2 ? keys.size() - 1 - static_cast<std::size_t>(r) % keys.size()
                                                 : next(keys.size());
            // Every text of sections keeps its pointer and text, as Hold
            // requires.
            if (run % 2 == 1 && r % 5 == 0) {
                cursor.Hold(r % 15 == 0 ? nullptr : sections[next(sections.size())].c_str());
            }
            char a[32], b[32];
            const int ra = cursor.GetString(section.c_str(), keys[k].c_str(), "dflt", a, sizeof a);
            const int rb = whole.GetString(section.c_str(), keys[k].c_str(), "dflt", b, sizeof b);
            ASSERT_TRUE(ra == rb && std::string(a) == b)
                << "run " << run << " read " << r << ": [" << section << "] " << keys[k] << " gave \""
                << a << "\", not \"" << b << "\"";
        }
    }
}
