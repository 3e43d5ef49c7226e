// The lookup index against the plain walk: over generated catalogues full of
// shared ids, shared names, aliases equal to later names, blank and case
// variants and texts around the 19/20 and 39/40 character cuts, every query
// that the index answers must give exactly what the walk of the lists in
// list order gives, record bytes and result code alike.
#include "bench/generator.h"
#include "catalogue/loader.h"
#include "catalogue/records.h"
#include "catalogue/index.h"
#include "support/library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using qel::AliasNode;
using qel::ManufacturerNode;
using qel::ReceiverRecord;

// ---- The reference: the walk, written out here -------------------------------

bool Blank(unsigned char c) { return c == 32 || (c >= 8 && c <= 13); }
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// At most limit - 1 bytes of text, then every blank removed.
std::string SearchKey(const std::string& text, std::size_t limit) {
    std::string key;
    for (std::size_t i = 0; i < text.size() && i < limit - 1 && text[i] != '\0'; ++i) {
        if (!Blank(static_cast<unsigned char>(text[i]))) key += text[i];
    }
    return key;
}

bool Same(const char* stored, const std::string& key) {
    const std::size_t n = std::strlen(stored);
    if (n != key.size()) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (Fold(stored[i]) != Fold(key[i])) return false;
    }
    return true;
}

const ReceiverRecord* WalkId(short id) {
    for (const ReceiverRecord* r = qel::ReceiverList; r; r = r->next) {
        if (r->entry.id == id) return r;
    }
    return nullptr;
}

const ReceiverRecord* WalkName(const std::string& text) {
    const std::string key = SearchKey(text, 20);
    for (const ReceiverRecord* r = qel::ReceiverList; r; r = r->next) {
        if (Same(r->nameKey, key)) return r;
    }
    return nullptr;
}

const ReceiverRecord* WalkNameOrAlias(const std::string& text) {
    const std::string key = SearchKey(text, 40);
    for (const ReceiverRecord* r = qel::ReceiverList; r; r = r->next) {
        if (Same(r->nameKey, key)) return r;
        for (const AliasNode* a = r->aliases; a; a = a->next) {
            if (Same(a->key(), key)) return r;
        }
    }
    return nullptr;
}

const ReceiverRecord* WalkOldId(short oldId, int wantL2) {
    for (const ReceiverRecord* r = qel::ReceiverList; r; r = r->next) {
        const bool l2 = (r->entry.flags & QEL_FLAG_L2) != 0;
        if (r->entry.manufacturerId == qel::HomeManufacturerId && r->entry.oldId == oldId &&
            l2 == (wantL2 != 0)) {
            return r;
        }
    }
    return nullptr;
}

const ManufacturerNode* WalkManufacturerId(short id) {
    for (const ManufacturerNode* m = qel::ManufacturerList; m; m = m->next) {
        if (m->entry.id == id) return m;
    }
    return nullptr;
}

const ManufacturerNode* WalkManufacturerName(const std::string& text) {
    const std::string key = SearchKey(text, 20);
    for (const ManufacturerNode* m = qel::ManufacturerList; m; m = m->next) {
        if (Same(m->key, key)) return m;
    }
    return nullptr;
}

// ---- Comparing one answer ------------------------------------------------------

constexpr unsigned char kSentinel = 0xA5;

template <class T>
T Filled() {
    T t;
    std::memset(&t, kSentinel, sizeof t);
    return t;
}

// The answer of a query for one receiver or manufacturer: on a match the
// whole record and the code, otherwise -1 and the caller's record untouched.
template <class T>
::testing::AssertionResult Answers(int result, const T& out, const T* expected, int code) {
    if (expected == nullptr) {
        const T untouched = Filled<T>();
        if (result != QEL_NOT_FOUND) {
            return ::testing::AssertionFailure() << "found (" << result << ") where the walk finds nothing";
        }
        if (std::memcmp(&out, &untouched, sizeof out) != 0) {
            return ::testing::AssertionFailure() << "wrote the record on a miss";
        }
        return ::testing::AssertionSuccess();
    }
    if (result != code) return ::testing::AssertionFailure() << "result " << result << ", want " << code;
    if (std::memcmp(&out, expected, sizeof out) != 0) {
        return ::testing::AssertionFailure() << "another record than the walk's";
    }
    return ::testing::AssertionSuccess();
}

int Code(const ReceiverRecord* r) {
    return r && !(r->entry.flags & QEL_FLAG_ENABLED) ? QEL_DISABLED : QEL_FOUND;
}

const ReceiverEntry* EntryOf(const ReceiverRecord* r) { return r ? &r->entry : nullptr; }

// ---- The texts and numbers to ask for ------------------------------------------

std::string Upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

std::string Lower(std::string s) {
    for (char& c : s) c = Fold(c);
    return s;
}

// A text as written, in other cases, with blanks around and inside, and cut
// or grown around the 19/20 and 39/40 character cuts.
void AddVariants(const std::string& text, std::set<std::string>& out) {
    out.insert(text);
    out.insert(Upper(text));
    out.insert(Lower(text));
    out.insert(" " + text + "\t");
    std::string spaced;
    for (char c : text) {
        spaced += c;
        spaced += ' ';
    }
    out.insert(spaced);
    for (std::size_t n : {18u, 19u, 20u, 21u, 38u, 39u, 40u, 41u}) {
        if (n < text.size()) out.insert(text.substr(0, n));
    }
    out.insert(text + "x");
    out.insert(text.substr(0, text.size() / 2) + std::string(30, ' ') + "y");
}

struct Queries {
    std::set<std::string> texts;
    std::set<int> ids;     // receiver and manufacturer ids, as int arguments
    std::set<int> oldIds;
};

Queries QueriesFor(const qelgen::Catalogue& c) {
    Queries q;
    for (const char* t : {"", " ", "\t \t", "NoSuchModel", "Shared3", "model 1", "MakerA",
                          "maker a", "Unknown"}) {
        q.texts.insert(t);
    }
    for (const qelgen::Receiver& r : c.receivers) {
        AddVariants(r.name, q.texts);
        for (const std::string& a : r.aliases) AddVariants(a, q.texts);
        AddVariants(r.manufacturer, q.texts);
        for (int d = -1; d <= 1; ++d) {
            q.ids.insert(r.id + d);
            q.oldIds.insert(r.oldId + d);
        }
    }
    for (const std::string& m : c.manufacturers) AddVariants(m, q.texts);
    for (int id : {-32768, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 254, 255, 256, 32767, 65535}) {
        q.ids.insert(id);
        q.oldIds.insert(id);
    }
    return q;
}

// ---- The comparison ------------------------------------------------------------

// Every query answered through whatever the library holds now (the index,
// or the walk when there is none) against the reference walk.
void ExpectEveryAnswerIsTheWalks(const Queries& q, const std::string& where) {
    for (const std::string& text : q.texts) {
        SCOPED_TRACE(where + ", text \"" + text + "\"");
        ReceiverEntry e = Filled<ReceiverEntry>();
        const ReceiverRecord* r = WalkName(text);
        EXPECT_TRUE(Answers(qel_GetReceiverEntryByName(text.c_str(), &e), e, EntryOf(r), Code(r)))
            << "by name";
        e = Filled<ReceiverEntry>();
        r = WalkNameOrAlias(text);
        EXPECT_TRUE(Answers(qel_GetReceiverEntryByNameOrAlias(text.c_str(), &e), e, EntryOf(r), Code(r)))
            << "by name or alias";
        ManufacturerEntry m = Filled<ManufacturerEntry>();
        const ManufacturerNode* mn = WalkManufacturerName(text);
        EXPECT_TRUE(Answers(qel_GetManufacturerEntryByName(text.c_str(), &m), m,
                            mn ? &mn->entry : nullptr, QEL_FOUND))
            << "manufacturer by name";
    }
    for (int id : q.ids) {
        SCOPED_TRACE(where + ", id " + std::to_string(id));
        const ReceiverRecord* r = WalkId(static_cast<short>(id));
        ReceiverEntry e = Filled<ReceiverEntry>();
        EXPECT_TRUE(Answers(qel_GetReceiverEntryById(static_cast<short>(id), &e), e, EntryOf(r), Code(r)))
            << "by id";
        BlueBookEntry b = Filled<BlueBookEntry>();
        EXPECT_TRUE(Answers(qel_GetBlueBookEntryById(static_cast<short>(id), &b), b,
                            r ? &r->blueBook : nullptr, Code(r)))
            << "Blue Book";
        ExtendedObsParms x = Filled<ExtendedObsParms>();
        ExtendedObsParms rows{};
        const bool anyRow = r != nullptr && qel::ExtendedRows(qel::TheCatalogue, *r, rows);
        EXPECT_TRUE(Answers(qel_GetExtendedObsParms(static_cast<short>(id), &x), x,
                            r ? &rows : nullptr, anyRow ? Code(r) : QEL_NO_ROWS))
            << "extended rows";
        AliasEntry a = Filled<AliasEntry>();
        QelCursor cursor = nullptr;
        const AliasNode* first = r ? r->aliases : nullptr;
        EXPECT_TRUE(Answers(qel_GetNextAliasEntry(static_cast<short>(id), &cursor, &a), a,
                            first ? &first->entry : nullptr, QEL_FOUND))
            << "first alias";
        EXPECT_EQ(cursor, static_cast<const void*>(first));
        ManufacturerEntry m = Filled<ManufacturerEntry>();
        const ManufacturerNode* mn = WalkManufacturerId(static_cast<short>(id));
        EXPECT_TRUE(Answers(qel_GetManufacturerEntryById(static_cast<short>(id), &m), m,
                            mn ? &mn->entry : nullptr, QEL_FOUND))
            << "manufacturer by id";
    }
    for (int oldId : q.oldIds) {
        for (int wantL2 : {0, 1, 7}) {
            SCOPED_TRACE(where + ", old id " + std::to_string(oldId) + " L2 " + std::to_string(wantL2));
            const ReceiverRecord* r = WalkOldId(static_cast<short>(oldId), wantL2);
            ReceiverEntry e = Filled<ReceiverEntry>();
            EXPECT_TRUE(Answers(qel_GetReceiverEntryByOldCVRId(static_cast<short>(oldId), wantL2, &e),
                                e, EntryOf(r), Code(r)));
        }
    }
}

class LookupIndexTest : public ::testing::Test {
protected:
    void TearDown() override { qel_Free(); }

    // Writes the catalogue and loads it; returns qel_Initialize's result.
    // The file is dated back, or Wine would parse it again on every read.
    int Load(const qelgen::Catalogue& c) {
        dir_ = std::make_unique<qeltest::TempDir>();
        if (!qelgen::WriteFile(qeltest::Narrow(dir_->path() / "receiver.ini"), c.text)) return -1;
        return qel_Initialize(qeltest::Narrow(dir_->path()).c_str());
    }

    std::unique_ptr<qeltest::TempDir> dir_;
};

TEST_F(LookupIndexTest, AwkwardCataloguesAnswerAsTheWalkDoes) {
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        qelgen::Options o;
        o.seed = seed;
        o.receivers = 120;
        o.awkward = true;
        const qelgen::Catalogue c = qelgen::Generate(o);
        ASSERT_EQ(Load(c), 0) << "seed " << seed;
        ASSERT_TRUE(qel::HasLookupIndex());
        ExpectEveryAnswerIsTheWalks(QueriesFor(c), "seed " + std::to_string(seed));
        if (HasFailure()) return;  // one seed's failures are enough to read
    }
}

TEST_F(LookupIndexTest, RealisticCatalogueAnswersAsTheWalkDoes) {
    qelgen::Options o;
    o.receivers = 200;
    const qelgen::Catalogue c = qelgen::Generate(o);
    ASSERT_EQ(Load(c), 0);
    ASSERT_TRUE(qel::HasLookupIndex());
    ExpectEveryAnswerIsTheWalks(QueriesFor(c), "realistic");
    // The generator's promise, on which the benchmarks rely: every receiver
    // is found by its own id, name and last alias.
    for (const qelgen::Receiver& r : c.receivers) {
        ReceiverEntry e;
        ASSERT_NE(qel_GetReceiverEntryById(static_cast<short>(r.id), &e), QEL_NOT_FOUND);
        EXPECT_EQ(e.id, r.id);
        ASSERT_NE(qel_GetReceiverEntryByName(r.name.c_str(), &e), QEL_NOT_FOUND);
        EXPECT_EQ(e.id, r.id) << r.name;
        ASSERT_NE(qel_GetReceiverEntryByNameOrAlias(r.aliases.back().c_str(), &e), QEL_NOT_FOUND);
        EXPECT_EQ(e.id, r.id) << r.aliases.back();
    }
}

// Without an index (it could not be built, or was dropped) the queries walk,
// and give the same answers.
TEST_F(LookupIndexTest, FailedBuildLeavesNoIndexAndTheWalkAnswers) {
    qelgen::Options o;
    o.seed = 11;
    o.receivers = 120;
    o.awkward = true;
    const qelgen::Catalogue c = qelgen::Generate(o);
    qel::FailNextLookupIndexBuild();
    ASSERT_EQ(Load(c), 0);
    EXPECT_FALSE(qel::HasLookupIndex());
    ExpectEveryAnswerIsTheWalks(QueriesFor(c), "no index");

    qel::BuildLookupIndex();  // the next build is not made to fail
    EXPECT_TRUE(qel::HasLookupIndex());
    qel::ReleaseLookupIndex();
    EXPECT_FALSE(qel::HasLookupIndex());
    ExpectEveryAnswerIsTheWalks(QueriesFor(c), "index dropped");
}

// An index built over other lists is never consulted: the answers follow the
// lists that are in place, as the walk's do.
TEST_F(LookupIndexTest, IndexIsNotUsedForListsItWasNotBuiltFor) {
    qelgen::Options o;
    o.seed = 5;
    o.receivers = 60;
    o.awkward = true;
    const qelgen::Catalogue c = qelgen::Generate(o);
    ASSERT_EQ(Load(c), 0);
    ASSERT_TRUE(qel::HasLookupIndex());
    const short home = qel::HomeManufacturerId;
    qel::HomeManufacturerId = static_cast<short>(home + 1);
    ExpectEveryAnswerIsTheWalks(QueriesFor(c), "home id changed");
    qel::HomeManufacturerId = home;

    qel_Free();
    EXPECT_FALSE(qel::HasLookupIndex());
    ReceiverEntry e = Filled<ReceiverEntry>();
    EXPECT_EQ(qel_GetReceiverEntryByName(c.receivers[0].name.c_str(), &e), QEL_NOT_FOUND);
    EXPECT_EQ(qel_GetReceiverEntryById(static_cast<short>(c.receivers[0].id), &e), QEL_NOT_FOUND);
}

}  // namespace
