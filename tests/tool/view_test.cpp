// The checker's view of a catalogue is the library's: over generated
// catalogues and the fuzz seeds, every receiver the checker's loader builds
// (entry, name key, aliases, numbers, Blue Book descriptors) is what the
// built library answers for the same file.
#include "record.h"
#include "runner.h"

#include "bench/generator.h"
#include "catalogue/names.h"
#include "support/library.h"

#include <gtest/gtest.h>

#include <cstring>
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

}  // namespace
