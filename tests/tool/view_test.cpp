// The checker's view of a catalogue is the library's: over generated
// catalogues and the fuzz seeds, every receiver the checker's loader builds
// (entry, name key, aliases, numbers, Blue Book descriptors) is what the
// built library answers for the same file. And the tool's text helpers
// write numbers and names as the library and the Python package read them.
#include "check/record.h"
#include "runner.h"
#include "text.h"

#include "bench/generator.h"
#include "catalogue/names.h"
#include "catalogue/numbers.h"
#include "support/library.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

template <class T>
bool SameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The first view, in list order, that a lookup for key finds: by its name
// key, or with aliases by one of its alias keys.
const qelvan::ReceiverView* FirstWith(const std::vector<qelvan::ReceiverView>& views,
                                      const std::string& key, bool aliases) {
    for (const qelvan::ReceiverView& v : views) {
        if (qel::NamesEqual(v.nameKey.c_str(), key.c_str())) return &v;
        if (!aliases) continue;
        for (const std::string& a : v.aliasKeys)
            if (qel::NamesEqual(a.c_str(), key.c_str())) return &v;
    }
    return nullptr;
}

// Loads bytes into the library and compares its answers with the view.
void ExpectLibraryAgrees(const std::string& bytes, const std::string& what) {
    SCOPED_TRACE(what);
    qel::ProfileFile file;
    file.LoadFromMemory(bytes.data(), bytes.size(), qel::ProfileFile::Keep::ReadsOnly);
    const std::vector<qelvan::ReceiverView> views = qelvan::ViewReceivers(file);
#ifdef _WIN32
    // Wine answers reads of section "" from the lines before the first
    // header, Windows (and so the checker's reader) does not; see
    // tests/reader/README.md. A catalogue that lists an empty or blank name
    // is compared natively only.
    for (const qelvan::ReceiverView& v : views)
        if (v.nameKey.empty()) return;
#endif

    qeltest::TempDir dir;
    ASSERT_TRUE(qelgen::WriteFile(qeltest::Narrow(dir.path() / "receiver.ini"), bytes));
    const qeltest::Library& lib = qeltest::SharedLibrary();
    lib.InitializeFrom(dir.path());

    // The receivers, in list order.
    QelCursor cursor{};
    ReceiverEntry got{};
    std::size_t n = 0;
    for (; lib.GetNextReceiverEntry(&cursor, &got, 1) == QEL_FOUND; ++n) {
        ASSERT_LT(n, views.size()) << "the library has more receivers";
        EXPECT_TRUE(SameBytes(got, views[n].entry)) << "receiver " << n;
    }
    EXPECT_EQ(n, views.size());

    for (std::size_t i = 0; i < views.size(); ++i) {
        const qelvan::ReceiverView& v = views[i];
        SCOPED_TRACE("receiver " + std::to_string(i) + " '" + v.nameKey + "'");
        // What a lookup by id reaches is the first receiver with that id.
        bool first = true;
        for (std::size_t j = 0; j < i && first; ++j) first = views[j].entry.id != v.entry.id;
        if (first) {
            ExtendedObsParms rows{};
            const int result = lib.GetExtendedObsParms(v.entry.id, &rows);
            EXPECT_EQ(result == QEL_NO_ROWS, !v.rowGiven);
            EXPECT_TRUE(SameBytes(rows, v.extended));
            BlueBookEntry blueBook{};
            lib.GetBlueBookEntryById(v.entry.id, &blueBook);
            EXPECT_TRUE(SameBytes(blueBook, v.blueBook));
            QelCursor aliases{};
            AliasEntry alias{};
            std::size_t a = 0;
            for (; lib.GetNextAliasEntry(v.entry.id, &aliases, &alias) == QEL_FOUND; ++a) {
                ASSERT_LT(a, v.aliases.size()) << "the library has more aliases";
                EXPECT_TRUE(SameBytes(alias, v.aliases[a])) << "alias " << a;
            }
            EXPECT_EQ(a, v.aliases.size());
        }
        // The name key finds the receiver the view says comes first.
        ReceiverEntry byName{};
        const qelvan::ReceiverView* expected = FirstWith(views, v.nameKey, true);
        ASSERT_NE(lib.GetReceiverEntryByNameOrAlias(v.nameKey.c_str(), &byName), QEL_NOT_FOUND);
        EXPECT_TRUE(SameBytes(byName, expected->entry));
        if (v.nameKey.size() < sizeof v.entry.name) {
            expected = FirstWith(views, v.nameKey, false);
            ASSERT_NE(lib.GetReceiverEntryByName(v.nameKey.c_str(), &byName), QEL_NOT_FOUND);
            EXPECT_TRUE(SameBytes(byName, expected->entry));
        }
    }
}

TEST(CheckView, RecordHoldsEachReadAndWhatTheLoaderMadeOfIt) {
    const std::string ini =
        "[Receivers]\n0=Model1\n[Model1]\nRxId=7\nAliasN=2\nAlias0=M1\nAlias1=.old\n"
        "Parms=1;2;3\n[Manufacturers]\n0=MakerA\n";
    qel::ProfileFile file;
    file.LoadFromMemory(ini.data(), ini.size());
    const qelvan::LoadRecord record(file);
    struct Row {
        const char* section;
        const char* key;
        int size;          // 0 for an integer read
        const char* def;
        const char* value;  // string reads
        int line;          // 0: the default was returned
        qel::Field field;
        int amount;
    } rows[] = {
        {"Receivers", "0", 128, ".", "Model1", 2, qel::Field::ReceiverName, 6},
        {"Receivers", "1", 128, ".", ".", 0, qel::Field::ReceiverListEnd, 0},
        {"Model1", "RxId", 0, "255", nullptr, 4, qel::Field::Id, 7},
        {"Model1", "Manufacturer", 20, "Unknown", "Unknown", 0, qel::Field::Manufacturer, 7},
        {"Model1", "Parms", 128, "", "1;2;3", 8, qel::Field::Parms, 3},
        {"Model1", "Parms0", 128, "", "", 0, qel::Field::Row, -1},
        {"Unknown", "Parms0", 128, "", "", 0, qel::Field::RowFromUnknown, -1},
        {"Model1", "BBModel", 128, "Model1", "Model1", 0, qel::Field::BlueBookModel, 6},
        {"Model1", "Alias0", 128, ".", "M1", 6, qel::Field::Alias, 2},
        {"Model1", "Alias1", 128, ".", ".old", 7, qel::Field::AliasSkipped, 0},
        {"Manufacturers", "Corvane", 0, "1", nullptr, 0, qel::Field::Home, 1},
        {"Manufacturers", "1", 128, ".", ".", 0, qel::Field::ManufacturerListEnd, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.section) + " " + row.key);
        const qelvan::ProfileRead* read = record.Find(row.section, row.key);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->size, row.size);
        EXPECT_EQ(*read->def, row.def);
        if (row.value != nullptr) {
            EXPECT_EQ(*read->value, row.value);
        }
        EXPECT_EQ(read->line, row.line);
        EXPECT_EQ(read->field, row.field);
        EXPECT_EQ(read->amount, row.amount);
    }
    EXPECT_EQ(record.Find("Model1", "Alias2"), nullptr);  // AliasN is 2
    EXPECT_TRUE(record.LineRead(4));
    EXPECT_FALSE(record.LineRead(3));  // a header
}

TEST(CheckView, GeneratedCataloguesLoadAsTheLibraryLoadsThem) {
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        qelgen::Options options;
        options.seed = seed;
        options.receivers = 48;
        options.awkward = seed % 2 == 0;
        ExpectLibraryAgrees(qelgen::Generate(options).text,
                            "generated catalogue, seed " + std::to_string(seed));
    }
}

TEST(CheckView, FuzzSeedsLoadAsTheLibraryLoadsThem) {
    const std::filesystem::path corpus = qeltool::ProgramFolder() / "tool-data" / "corpus";
    std::size_t files = 0;
    for (const auto& item : std::filesystem::directory_iterator(corpus)) {
        ExpectLibraryAgrees(ReadBytes(item.path()), item.path().filename().string());
        ++files;
    }
    EXPECT_GT(files, 0u) << corpus;
}

// ---- the text helpers ----

TEST(TextHelpers, ShortestNumberIsTheFewestCharactersTheReaderTakesBack) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.3, ".3"},
        {0.30000000000000004, ".30000000000000004"},
        {12345678e15, "12345678e15"},
        {1e22, "1e22"},
        {100, "100"},  // a tie keeps the plain form
        {1000, "1e3"},
        {1e5, "1e5"},
        {0.001, ".001"},
        {1e-4, "1e-4"},
        {-2.5, "-2.5"},
        {123456.7, "123456.7"},
        {5e-324, "5e-324"},
        {DBL_MAX, "17976931348623157e292"},
        {0.0, "0"},
        {-0.0, "-0"},
        {inf, "1e999"},
        {-inf, "-1e999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qelvan::ShortestNumber(c.value), c.text) << qelvan::FormatNumber(c.value);

    // Any bits: read back the same, and never longer than FormatNumber,
    // which reads back the same too.
    std::mt19937_64 random(18);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (value != value) continue;  // NaN: the reader makes none
        const std::string text = qelvan::ShortestNumber(value);
        std::size_t used = 0;
        const double back = qel::ReadNumber(text.data(), text.size(), &used);
        ASSERT_EQ(used, text.size()) << text;
        ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
        const std::string plain = qelvan::FormatNumber(value);
        ASSERT_LE(text.size(), plain.size()) << text;
        if (std::isinf(value)) continue;  // "inf", for people
        const double again = qel::ReadNumber(plain.data(), plain.size(), &used);
        ASSERT_EQ(used, plain.size()) << plain;
        ASSERT_EQ(std::memcmp(&again, &value, sizeof value), 0) << plain;
    }
}

TEST(TextHelpers, ToUtf8ReadsEveryByteAsWindows1252) {
    const struct {
        const char* bytes;
        const char* utf8;
    } cases[] = {
        {"Model12A", "Model12A"},
        {"GR\xC3\xA9X", "GR\u00C3\u00A9X"},  // valid UTF-8 is not taken as such
        {"GR\xE9X", "GR\u00E9X"},
        {"\x80\x8A\x99\x9F", "\u20AC\u0160\u2122\u0178"},
        // The five bytes the code page leaves undefined: the C1 controls.
        {"\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},
        {"\x01\x7F\xA0\xFF", "\u0001\u007F\u00A0\u00FF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qelvan::ToUtf8(c.bytes), c.utf8) << c.bytes;
    // Different bytes, different text.
    std::set<std::string> texts;
    for (int b = 1; b < 256; ++b)
        texts.insert(qelvan::ToUtf8(std::string(1, static_cast<char>(b))));
    EXPECT_EQ(texts.size(), 255u);
}

// A path is the file system's text: a UTF-8 name stays as it is natively,
// and a byte that is no part of valid UTF-8 still gives valid JSON text.
TEST(TextHelpers, PathsKeepTheirUtf8) {
    const struct {
        const char* bytes;
        const char* posix;
    } cases[] = {
        {"obs/hubu0010.24o", "obs/hubu0010.24o"},
        {"Stra\xC3\x9F" "e/\xC3\xA9t\xC3\xA9.rnx", "Stra\u00DFe/\u00E9t\u00E9.rnx"},
        {"GR\xE9X.rnx", "GR\u00E9X.rnx"},                  // a lone Windows-1252 byte
        {"a\xC3", "a\u00C3"},                              // a sequence cut short
        {"\xC0\xAF", "\u00C0\u00AF"},                      // an overlong '/'
        {"\xED\xA0\x80", "\u00ED\u00A0\u20AC"},            // a surrogate
        {"\xF0\x9F\x93\xA1.obs", "\U0001F4E1.obs"},
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        EXPECT_EQ(qelvan::PathToUtf8(c.bytes), qelvan::ToUtf8(c.bytes)) << c.bytes;
#else
        EXPECT_EQ(qelvan::PathToUtf8(c.bytes), c.posix) << c.bytes;
#endif
        EXPECT_NO_THROW((void)nlohmann::json(qelvan::PathToUtf8(c.bytes)).dump()) << c.bytes;
    }
}

}  // namespace
