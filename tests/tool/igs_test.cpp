// The IGS table: the parser on the real table and on small fixtures, the
// generated catalogue checked through the library, and the merge into an
// existing catalogue checked by dumping every record before and after.
#include "igs/igs_table.h"
#include "runner.h"
#include "support/library.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using qelvan::IgsTable;
using qeltool::RunResult;
using qeltool::RunTool;

fs::path ToolData() { return qeltool::ProgramFolder() / "tool-data"; }
std::string TablePath() { return (ToolData() / "igs" / "rcvr_ant.tab").string(); }

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

IgsTable RealTable() {
    IgsTable t;
    std::string error;
    EXPECT_TRUE(qelvan::LoadIgsTable(TablePath(), &t, &error)) << error;
    return t;
}

const qelvan::IgsReceiver* Find(const IgsTable& t, const std::string& name) {
    for (const auto& r : t.receivers)
        if (r.name == name) return &r;
    return nullptr;
}

// ---- The parser ---------------------------------------------------------------

TEST(IgsTable, RealTableReceiverSectionsOnly) {
    const IgsTable t = RealTable();
    EXPECT_EQ(t.receivers.size(), 525u);
    EXPECT_EQ(t.makers.size(), 46u);
    EXPECT_EQ(t.newestChange, "17 JUN 2024");
    EXPECT_EQ(t.receivers.front().name, "3SNAV GNSS-300");
    EXPECT_EQ(t.receivers.front().maker, "3SNAVIGATION");
    // Headings over two lines; no antennas, radomes, satellites or patterns.
    ASSERT_NE(Find(t, "QIANXUN ISTATION18"), nullptr);
    EXPECT_EQ(Find(t, "QIANXUN ISTATION18")->maker, "QIANXUN SPATIAL INTELLIGENCE");
    EXPECT_EQ(Find(t, "RUIDE R6P GNSS")->maker, "RUIDE SURVEYING");
    for (const char* other : {"TRM57971.00", "LEIAR25.R4", "AOAD/M_T", "BLOCK IIR-A", "ASHTECH xxxxxxxx",
                              "RSIPULSARR6P"})
        EXPECT_EQ(Find(t, other), nullptr) << other;
    // "Previously valid" names, also from a box of another section.
    EXPECT_EQ(Find(t, "SEPT ALTUS NR3")->formerly, std::vector<std::string>{"SEPT ALTUS_NR3"});
    EXPECT_EQ(Find(t, "ASHTECH UZ-12")->formerly, std::vector<std::string>{"ASHTECH MICROZ"});
    EXPECT_TRUE(Find(t, "TRIMBLE NETR9")->formerly.empty());
}

const char kSmallTable[] =
    "+------+\n| intro                |\n| Changes:             |\n"
    "| 02 FEB 2024  x       |\n| 17 Jun 2024  y       |\n|  5 Nov 1999  z       |\n+------+\n\n"
    "+----------------------+------+\n"
    "| MAKER ONE            |      |\n"
    "|   Receivers          |      |\n"
    "| IGS Codes-20 columns | Description |\n"
    "+----------------------+------+\n"
    "| ONE R1               |  first |\n"
    "|                      |  continued |\n"
    "| ONE R2               |  second |\n"
    "+----------------------+------+\n"
    "| MAKER ONE Antennae   |      |\n"
    "| IGS Codes-15 columns | Description |\n"
    "+----------------------+------+\n"
    "| ONEANT               |  an antenna |\n"
    "+----------------------+------+\n"
    "| Previously valid     |  New Codes |\n"
    "+----------------------+------+\n"
    "| ONE OLD              |  ONE R2      | ONEANT |\n"
    "| ONE OLDER            |  ONEANT |\n"
    "|                      |  ONE R1 |\n"
    "+----------------------+------+\n"
    "stray text outside the boxes\n"
    "+----------------------+------+\n"
    "| TWO Rcvrs            |      |\n"
    "| IGS Codes-20 columns | Description |\n"
    "+----------------------+------+\n"
    "| TWO X                |  x |\n"
    "+----------------------+------+\n";

TEST(IgsTable, SmallTableHeadingsBodiesAndPreviousNames) {
    IgsTable t;
    std::string error;
    ASSERT_TRUE(qelvan::ParseIgsTable(kSmallTable, &t, &error)) << error;
    ASSERT_EQ(t.receivers.size(), 3u);
    EXPECT_EQ(t.makers, (std::vector<std::string>{"MAKER ONE", "TWO"}));
    EXPECT_EQ(t.newestChange, "17 JUN 2024");
    EXPECT_EQ(t.receivers[0].formerly, std::vector<std::string>{"ONE OLDER"});
    EXPECT_EQ(t.receivers[1].formerly, std::vector<std::string>{"ONE OLD"});
    EXPECT_EQ(t.receivers[2].maker, "TWO");
}

TEST(IgsTable, UnparseableTablesSayWhy) {
    const std::string tooLong =
        "+---+\n| X Receivers          |  |\n| IGS Codes-20 columns | D |\n+---+\n"
        "| ABCDEFGHIJKLMNOPQRSTU |  too long |\n+---+\n";
    for (const auto& [text, says] : std::vector<std::pair<std::string, std::string>>{
             {"", "no boxes"},
             {"hello\nworld\n", "no boxes"},
             {std::string("+--+\n|\0|\n", 9), "binary"},
             {"+---+\n| A Antennae |  |\n| IGS Codes-15 columns | D |\n+---+\n| ANT | a |\n+---+\n",
              "no receiver section"},
             {tooLong, "line 5: receiver name 'ABCDEFGHIJKLMNOPQRSTU' is longer than 20"}}) {
        IgsTable t;
        std::string error;
        EXPECT_FALSE(qelvan::ParseIgsTable(text, &t, &error));
        EXPECT_NE(error.find(says), std::string::npos) << error;
    }
}

// ---- The generated catalogue --------------------------------------------------

class IgsImport : public ::testing::Test {
protected:
    RunResult Import(std::vector<std::string> extra) {
        std::vector<std::string> args = {"import-igs", TablePath()};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunTool(args);
    }
    qeltest::TempDir dir_;
};

// The shipped catalogue is what import-igs makes of the shipped table.
TEST_F(IgsImport, RegeneratingTheShippedCatalogueGivesTheSameBytes) {
    const fs::path out = dir_.path() / "receiver.ini";
    const RunResult r = Import({"--output", out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(out), ReadBytes(ToolData() / "igs-catalogue" / "receiver.ini"));
}

// Every standard name and every alias leads to its own receiver, linked to
// its maker; ids run from 1 in the table's order.
TEST_F(IgsImport, EveryNameResolvesToItsReceiverThroughTheLibrary) {
    const IgsTable t = RealTable();
    ASSERT_EQ(qeltest::SharedLibrary().InitializeFrom(ToolData() / "igs-catalogue"), 0);
    qeltest::Library& lib = qeltest::SharedLibrary();
    int aliases = 0;
    for (std::size_t i = 0; i < t.receivers.size(); ++i) {
        const auto& r = t.receivers[i];
        SCOPED_TRACE(r.name);
        ReceiverEntry e{};
        ASSERT_EQ(lib.GetReceiverEntryByNameOrAlias(r.name.c_str(), &e), QEL_FOUND);
        EXPECT_EQ(e.id, static_cast<short>(i + 1));
        EXPECT_NE(e.manufacturerId, 0);
        ManufacturerEntry m{};
        ASSERT_EQ(lib.GetManufacturerEntryById(e.manufacturerId, &m), QEL_FOUND);
        EXPECT_EQ(std::string(m.name, strnlen(m.name, sizeof m.name)), r.maker.substr(0, 19).substr(0, r.maker.find_last_not_of(' ', 18) + 1));
        QelCursor c = nullptr;
        AliasEntry a{};
        while (lib.GetNextAliasEntry(e.id, &c, &a) == QEL_FOUND) {
            ++aliases;
            ReceiverEntry viaAlias{};
            const std::string text(a.text, strnlen(a.text, sizeof a.text));
            ASSERT_EQ(lib.GetReceiverEntryByNameOrAlias(text.c_str(), &viaAlias), QEL_FOUND) << text;
            EXPECT_EQ(viaAlias.id, e.id) << text;
        }
    }
    EXPECT_EQ(aliases, 13 + 5);  // the 20-character names, and the previously valid ones
    // qelvan check passes it: it notes only that a lookup by name misses the
    // 20-character names, which are also their own aliases.
    const RunResult check = RunTool({"--json", "check", (ToolData() / "igs-catalogue" / "receiver.ini").string()});
    EXPECT_EQ(check.status, 0) << check.out;
    const json doc = json::parse(check.out);
    EXPECT_EQ(doc["count"], 0);
    EXPECT_EQ(doc["note_count"], 13);
    for (const json& n : doc["notes"]) {
        EXPECT_EQ(n["kind"], "name-length");
        EXPECT_EQ(n["severity"], "note");
    }
}

// A fresh import passes check, so that check can gate a pipeline; leaving
// out the notes' kind leaves nothing to list.
TEST(IgsGate, AFreshImportPassesCheck) {
    qeltest::TempDir dir;
    const std::string out = (dir.path() / "receiver.ini").string();
    ASSERT_EQ(RunTool({"import-igs", (ToolData() / "igs" / "rcvr_ant.tab").string(), "--output", out}).status, 0);
    const RunResult check = RunTool({"check", out});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find(out + ": no findings, 13 notes"), std::string::npos) << check.out;
    const RunResult ignored = RunTool({"check", "--ignore", "name-length", out});
    EXPECT_EQ(ignored.status, 0);
    EXPECT_EQ(ignored.out, out + ": no findings\n");
}

// ---- Merging into a catalogue -------------------------------------------------

// Every record the library answers, in walk order.
std::vector<std::string> DumpRecords() {
    qeltest::Library& lib = qeltest::SharedLibrary();
    std::vector<std::string> out;
    auto bytes = [](const auto& t) { return std::string(reinterpret_cast<const char*>(&t), sizeof t); };
    QelCursor c = nullptr;
    ReceiverEntry e{};
    while (lib.GetNextReceiverEntry(&c, &e, 1) == QEL_FOUND) {
        std::string s = bytes(e);
        QelCursor ac = nullptr;
        AliasEntry a{};
        while (lib.GetNextAliasEntry(e.id, &ac, &a) == QEL_FOUND) s += bytes(a);
        BlueBookEntry b{};
        s += std::to_string(lib.GetBlueBookEntryById(e.id, &b)) + bytes(b);
        ExtendedObsParms x{};
        s += std::to_string(lib.GetExtendedObsParms(e.id, &x)) + bytes(x);
        ReceiverEntry byName{};
        s += std::to_string(lib.GetReceiverEntryByNameOrAlias(std::string(e.name, strnlen(e.name, 20)).c_str(), &byName)) + bytes(byName);
        out.push_back(s);
    }
    ManufacturerEntry m{};
    c = nullptr;
    while (lib.GetNextManufacturerEntry(&c, &m) == QEL_FOUND) out.push_back("M" + bytes(m));
    c = nullptr;
    while (lib.GetNextCVRReceiverEntry(&c, &e, 1) == QEL_FOUND) out.push_back("H" + bytes(e));
    return out;
}

// Expects every record the library answers from the catalogue in folder
// `before` to be answered from the one in `after` too (receivers first, then
// makers, then home receivers); returns how many records `after` has more.
long ExpectRecordsKept(const fs::path& before, const fs::path& after) {
    EXPECT_EQ(qeltest::SharedLibrary().InitializeFrom(before), 0);
    const std::vector<std::string> was = DumpRecords();
    EXPECT_EQ(qeltest::SharedLibrary().InitializeFrom(after), 0);
    const std::vector<std::string> now = DumpRecords();
    for (const std::string& record : was)
        EXPECT_NE(std::find(now.begin(), now.end(), record), now.end());
    return static_cast<long>(now.size()) - static_cast<long>(was.size());
}

// The lines as the reader counts them: CR LF, LF and a lone CR each end one.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", begin), text.size());
        lines.push_back(text.substr(begin, end - begin));
        begin = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// Whether every line of a appears in b, in order.
bool Subsequence(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::size_t j = 0;
    for (const std::string& l : b)
        if (j < a.size() && l == a[j]) ++j;
    return j == a.size();
}

TEST_F(IgsImport, MergeKeepsEveryByteAndRecordAndFollowsLineEnds) {
    const std::string sample = ReadBytes(qeltool::SampleFolder() / "receiver.ini");
    std::string crlf;
    for (char ch : sample) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    // A CR LF file whose last line ends in a lone CR: the block added takes
    // the file's line end all the same.
    const std::string lastCr = crlf.substr(0, crlf.size() - 1);
    for (const std::string& catalogue : {sample, crlf, lastCr}) {
        const bool isCrlf = catalogue.size() != sample.size();
        const std::size_t loneCr = catalogue == lastCr ? 1 : 0;
        SCOPED_TRACE(isCrlf ? loneCr ? "CRLF, a lone CR last" : "CRLF" : "LF");
        qeltest::TempDir before, after;
        const fs::path into = before.Write("receiver.ini", catalogue);
        const fs::path out = after.path() / "receiver.ini";
        const RunResult r = Import({"--into", into.string(), "--output", out.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("with 525 receivers and 46 makers added"), std::string::npos) << r.out;
        const std::string merged = ReadBytes(out);
        EXPECT_EQ(ReadBytes(into), catalogue);
        EXPECT_TRUE(Subsequence(Lines(catalogue), Lines(merged)));
        const std::size_t lf = std::count(merged.begin(), merged.end(), '\n');
        const std::size_t cr = std::count(merged.begin(), merged.end(), '\r');
        EXPECT_EQ(cr, isCrlf ? lf + loneCr : 0u);
        std::size_t crlfs = 0;
        for (std::size_t i = merged.find("\r\n"); i != std::string::npos; i = merged.find("\r\n", i + 2)) ++crlfs;
        EXPECT_EQ(crlfs, isCrlf ? lf : 0u) << "every line added ends as the file's lines do";

        ExpectRecordsKept(before.path(), after.path());
        ReceiverEntry e{};
        ASSERT_EQ(qeltest::SharedLibrary().GetReceiverEntryByNameOrAlias("SEPT ALTUS_NR3", &e), QEL_FOUND);
        EXPECT_GT(e.id, 42);  // above the sample's highest id
        EXPECT_EQ(std::string(e.name, 14), "SEPT ALTUS NR3");

        // Merging again adds nothing, and writes nothing.
        const fs::path again = after.path() / "again.ini";
        const RunResult second = RunTool({"--json", "import-igs", TablePath(), "--into", out.string(),
                                          "--output", again.string()});
        EXPECT_EQ(second.status, 1) << second.err;
        EXPECT_NE(second.out.find("\"receivers_added\": 0,"), std::string::npos) << second.out;
        EXPECT_EQ(second.err, "");
        EXPECT_FALSE(fs::exists(again));
        EXPECT_EQ(ReadBytes(out), merged);
    }
}

// What the catalogue resolves already is not added; a maker that its
// receivers name without a list entry is not listed, so their records stay.
TEST_F(IgsImport, MergeAddsOnlyWhatTheCatalogueLacks) {
    const fs::path into = dir_.Write(
        "in/receiver.ini",
        "[Manufacturers]\nCorvane=0\n0=MakerA\n\n; receivers\n[Receivers]\n0=Model12A\n1=Model12B\n\n[Model12A]\nRxId=7\n"
        "Manufacturer=MakerA\nAliasN=1\nAlias0=leica gr10\n[Model12B]\nRxId=3\nManufacturer=TRIMBLE");
    const fs::path out = dir_.path() / "out.ini";
    const RunResult r = Import({"--into", into.string(), "--output", out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("receivers of TRIMBLE: receivers of the catalogue name TRIMBLE without"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(out).find("[TRIMBLE NETR9]"), std::string::npos);
    const std::string merged = ReadBytes(out);
    EXPECT_EQ(merged.find("=LEICA GR10\n"), std::string::npos);
    EXPECT_EQ(merged.substr(0, merged.find("[Receivers]")).find("=TRIMBLE\n"), std::string::npos);
    // Inside the lists, continuing their numbering; sections at the end.
    EXPECT_EQ(merged.rfind("[Manufacturers]\nCorvane=0\n0=MakerA\n1=3SNAVIGATION\n", 0), 0u) << merged.substr(0, 80);
    EXPECT_NE(merged.find("1=Model12B\n2=3SNAV GNSS-300\n"), std::string::npos);
    EXPECT_NE(merged.find("Manufacturer=TRIMBLE\n\n; Added"), std::string::npos);
    EXPECT_NE(merged.find("[3SNAV GNSS-300]\nRxId=8\n"), std::string::npos);
}

// A table of three receivers: two of NEWCO, one of OTHERCO.
const char kNewTable[] =
    "+----------------------+------+\n"
    "| NEWCO Receivers      |      |\n"
    "| IGS Codes-20 columns | Description |\n"
    "+----------------------+------+\n"
    "| NEWCO R1             |  first |\n"
    "| NEWCO R2             |  second |\n"
    "+----------------------+------+\n"
    "| OTHERCO Receivers    |      |\n"
    "| IGS Codes-20 columns | Description |\n"
    "+----------------------+------+\n"
    "| OTHERCO X            |  third |\n"
    "+----------------------+------+\n";

// The receivers' sections of a small catalogue: A and B of MakerA, Hidden
// with old id 5 of MakerB.
const char kSections[] =
    "[A]\nRxId=1\nOldRxId=5\nManufacturer=MakerA\n[B]\nRxId=2\nManufacturer=MakerB\n"
    "[Hidden]\nRxId=99\nManufacturer=MakerA\n[NEWCO R9]\nRxId=9\nManufacturer=NEWCO\n";

// What the library answers through the home walk and the lookups by old id
// (of the old ids the catalogues here use, and 255, what a receiver without
// one has).
std::vector<std::string> HomeAnswers() {
    qeltest::Library& lib = qeltest::SharedLibrary();
    auto bytes = [](const auto& t) { return std::string(reinterpret_cast<const char*>(&t), sizeof t); };
    std::vector<std::string> out;
    QelCursor c = nullptr;
    ReceiverEntry e{};
    while (lib.GetNextCVRReceiverEntry(&c, &e, 1) == QEL_FOUND) out.push_back("H" + bytes(e));
    for (short old : {5, 255}) {
        for (int l2 = 0; l2 < 2; ++l2) {
            ReceiverEntry r{};
            out.push_back(std::to_string(lib.GetReceiverEntryByOldCVRId(old, l2, &r)) + bytes(r));
        }
    }
    return out;
}

class IgsMerge : public IgsImport {
protected:
    // Merges the small table into the catalogue; before and after: the
    // folders of the catalogue and of the output.
    RunResult Merge(const std::string& catalogue) {
        const fs::path into = before_.Write("receiver.ini", catalogue);
        return RunTool({"import-igs", dir_.Write("new.tab", kNewTable).string(), "--into", into.string(),
                        "--output", Output().string()});
    }
    fs::path Output() const { return after_.path() / "receiver.ini"; }
    qeltest::TempDir before_, after_;
};

// A list ends at its first missing key: entries after a gap are not read, and
// a merge must not add as many entries as the gap is wide. Where the gap
// stays, it goes ahead and what was behind the gap stays unread.
TEST_F(IgsMerge, EntriesBehindAGapInAListStayUnread) {
    struct GapCase {
        const char* what;
        std::string makers, receivers;
        const char* refusal;  // or null: merged, with the gap kept
    };
    for (const GapCase& c : std::vector<GapCase>{
             {"receivers: a gap as wide as what is added", "0=MakerA\n1=MakerB\n", "0=A\n1=B\n5=Hidden\n",
              "[Receivers] list ends before key 2 and has a key 5 after the gap"},
             {"makers: a gap as wide as what is added", "0=MakerA\n1=MakerB\n4=Hidden\n", "0=A\n1=B\n",
              "[Manufacturers] list ends before key 2 and has a key 4 after the gap"},
             {"receivers: a wider gap", "0=MakerA\n1=MakerB\n", "0=A\n1=B\n6=Hidden\n", nullptr},
             {"receivers: the list ends at a retired entry", "0=MakerA\n1=MakerB\n", "0=A\n1=B\n5=.\n6=Hidden\n",
              nullptr},
         }) {
        SCOPED_TRACE(c.what);
        const std::string catalogue =
            "[Manufacturers]\nCorvane=0\n" + c.makers + "[Receivers]\n" + c.receivers + kSections;
        const RunResult r = Merge(catalogue);
        if (c.refusal != nullptr) {
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(Output()));
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        // Three receivers and two makers more; Hidden is still unread.
        EXPECT_EQ(ExpectRecordsKept(before_.path(), after_.path()), 3 + 2);
        ReceiverEntry e{};
        EXPECT_EQ(qeltest::SharedLibrary().GetReceiverEntryByNameOrAlias("Hidden", &e), QEL_NOT_FOUND);
        EXPECT_EQ(qeltest::SharedLibrary().GetReceiverEntryByNameOrAlias("NEWCO R1", &e), QEL_FOUND);
        fs::remove(Output());
    }
}

// The home manufacturer is the one whose id "Corvane" gives (1 when it is
// not given). A merge adds no receivers to it and lists no maker with its
// id: the home walk and the lookups by old id answer as before.
TEST_F(IgsMerge, TheHomeManufacturerKeepsItsReceivers) {
    struct HomeCase {
        const char* what;
        std::string makers;
        std::size_t added;  // receivers
        const char* note;
    };
    for (const HomeCase& c : std::vector<HomeCase>{
             {"an id past the list's end", "Corvane=3\n0=MakerA\n1=MakerB\n", 2,
              "not added: 1 receivers of OTHERCO and the makers after it in the table: OTHERCO would be "
              "listed with id 3, the home manufacturer's id"},
             {"the id after the list's end", "Corvane=2\n0=MakerA\n1=MakerB\n", 0,
              "not added: 3 receivers of NEWCO and the makers after it"},
             {"no Corvane: 1", "0=MakerA\n", 0, "NEWCO would be listed with id 1"},
             {"a listed maker of the table", "Corvane=2\n0=MakerA\n1=MakerB\n2=NEWCO\n", 1,
              "not added: 2 receivers of NEWCO: NEWCO is the home manufacturer"},
             {"no home receiver is added", "Corvane=0\n0=MakerA\n1=MakerB\n", 3, nullptr},
         }) {
        SCOPED_TRACE(c.what);
        const RunResult r = Merge("[Manufacturers]\n" + c.makers + "[Receivers]\n0=A\n1=B\n" + kSections);
        if (c.note != nullptr) {
            EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
        }
        if (c.added == 0) {  // nothing to add: nothing written
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.out.find("nothing written: 0 receivers"), std::string::npos) << r.out;
            EXPECT_FALSE(fs::exists(Output()));
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("with " + std::to_string(c.added) + " receivers"), std::string::npos) << r.out;
        ASSERT_EQ(qeltest::SharedLibrary().InitializeFrom(before_.path()), 0);
        const std::vector<std::string> was = HomeAnswers();
        ASSERT_EQ(qeltest::SharedLibrary().InitializeFrom(after_.path()), 0);
        EXPECT_EQ(HomeAnswers(), was);
        fs::remove(Output());
    }
}

std::string LoneCrs(const std::string& text) {
    std::string out = text;
    std::replace(out.begin(), out.end(), '\n', '\r');
    return out;
}

// The reader ends a line at a lone CR too; a file it reads is merged at the
// lines it reads, and its ends are followed. A UTF-16 file, which the tool
// cannot write back, is refused in so many words.
TEST_F(IgsMerge, LinesCountAsTheReaderCountsThem) {
    const std::string sample = ReadBytes(qeltool::SampleFolder() / "receiver.ini");
    const std::string small = "[Manufacturers]\nCorvane=0\n0=MakerA\n[Receivers]\n0=A\n[A]\nRxId=1\nManufacturer=MakerA\n";
    for (const auto& [what, catalogue] : std::vector<std::pair<const char*, std::string>>{
             {"a stray CR in a comment", "; one\rtwo\n" + small},
             {"a stray CR after a list entry", "[Manufacturers]\nCorvane=0\n0=MakerA\r[Receivers]\n0=A\n[A]\nRxId=1\n"},
             {"CR only, the sample", LoneCrs(sample)},
             {"CR only, no final end", LoneCrs(small.substr(0, small.size() - 1))},
         }) {
        SCOPED_TRACE(what);
        const fs::path into = before_.Write("receiver.ini", catalogue);
        const RunResult r = Import({"--into", into.string(), "--output", Output().string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string merged = ReadBytes(Output());
        if (catalogue.find('\n') == std::string::npos) {
            EXPECT_EQ(merged.find('\n'), std::string::npos);
        }
        ExpectRecordsKept(before_.path(), after_.path());
        ReceiverEntry e{};
        EXPECT_EQ(qeltest::SharedLibrary().GetReceiverEntryByNameOrAlias("SEPT ALTUS NR3", &e), QEL_FOUND);
        fs::remove(Output());
    }

    std::string utf16 = "\xFF\xFE";
    for (char ch : sample) utf16 += std::string{ch, '\0'};
    const fs::path into = before_.Write("receiver.ini", utf16);
    const RunResult r = Import({"--into", into.string(), "--output", Output().string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("it is UTF-16 text (little-endian), which the tool cannot write"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("internal error"), std::string::npos);
    EXPECT_FALSE(fs::exists(Output()));
    EXPECT_EQ(ReadBytes(into), utf16);
}

TEST_F(IgsImport, RefusesWhatWouldLoseData) {
    const fs::path out = dir_.Write("out.ini", "keep me");
    RunResult r = Import({"--output", out.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(out), "keep me");
    EXPECT_EQ(Import({"--output", out.string(), "--force"}).status, 0);
    EXPECT_NE(ReadBytes(out), "keep me");
    for (const fs::path& p : fs::directory_iterator(dir_.path()))
        EXPECT_EQ(p.filename(), "out.ini") << "no temporary file is left";

    // Never over the table or the catalogue, even with --force; a table that
    // cannot be parsed; a catalogue whose list has a gap, or none at all; an
    // output that cannot be written.
    const std::string x = (dir_.path() / "x.ini").string();
    const fs::path bad = dir_.Write("bad.tab", "no table here\n");
    const fs::path gap = dir_.Write("gap.ini", "[Manufacturers]\nCorvane=0\n0=MakerA\n[Receivers]\n0=A\n2=B\n[A]\nRxId=1\n");
    const fs::path empty = dir_.Write("empty.ini", "");
    for (const auto& [args, says] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"import-igs", TablePath(), "--output", TablePath(), "--force"}, "is the table itself"},
             {{"import-igs", TablePath(), "--into", out.string(), "--output", out.string(), "--force"},
              "is the catalogue itself"},
             {{"import-igs", bad.string(), "--output", x}, "not an IGS equipment table"},
             {{"import-igs", TablePath(), "--into", gap.string(), "--output", x}, "has a key 2 later"},
             {{"import-igs", TablePath(), "--into", empty.string(), "--output", x},
              "cannot load the catalogue: it holds no receivers"},
             {{"import-igs", TablePath(), "--output", (dir_.path() / "no" / "such" / "x.ini").string()},
              "cannot write"}}) {
        r = RunTool(args);
        EXPECT_EQ(r.status, 2) << says;
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(x));
}

}  // namespace
