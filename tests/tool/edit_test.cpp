// The edit commands: each operation on catalogues of either line end, with
// comments, a missing AliasN, gaps and shared sections, compared byte for
// byte with the file expected; what each refuses or finds nothing to do;
// and the program run on copies of the sample catalogue, compared record
// by record through the library before and after, with a symlinked, a
// read-only and a changed-meanwhile catalogue, and import-igs in place.
#include "command.h"
#include "edit/diff.h"
#include "edit/edit_commands.h"
#include "edit/edits.h"
#include "runner.h"
#include "support/library.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qelvan::Edit;
using qelvan::EditStatus;
using qeltool::RunResult;
using qeltool::RunTool;
using Op = std::function<Edit(const std::string&)>;

// Details here that the cases lean on: comments end the receiver list and the aliases of Model12A,
// so an insertion has to land above them. Model20B has no AliasN, blanks around its "=" and one
// after its "No". Its section is the last, so keys added to it are simply the text appended to the
// file.
const std::string kCatalogue =
    "; a catalogue\n"
    "[Manufacturers]\n"
    "0=Unknown\n"
    "1=MakerA\n"
    "2=Maker B\n"
    "\n"
    "[Receivers]\n"
    "0=Model12A\n"
    "1=Model20B\n"
    "; the list ends here\n"
    "\n"
    "[Model12A]\n"
    "RxId=10\n"
    "Manufacturer=MakerA\n"
    "AliasN=3\n"
    "Alias0=M12A\n"
    "Alias1=M12 One\n"
    "Alias2=M12 Two\n"
    "; after the aliases\n"
    "\n"
    "[Model20B]\n"
    "RxId = 11\n"
    "Manufacturer=Maker B\n"
    "Enabled = No \n";

// The lambda copies its arguments, so the Op can sit in a table of cases and run after the strings
// passed here are gone. The receiver can be named by name, id or alias, as the cases do with
// "Model12A", "10" and "M12A".
Op AddAlias(std::string receiver, std::vector<std::string> aliases) {
    return [=](const std::string& b) { return qelvan::AddAliases(b, {{receiver, aliases}}); };
}
Op Remove(std::string receiver, std::vector<std::string> aliases) {
    return [=](const std::string& b) { return qelvan::RemoveAliases(b, receiver, aliases); };
}
Op Enable(std::string receiver, bool on) {
    return [=](const std::string& b) { return qelvan::SetEnabled(b, receiver, on); };
}
Op Add(qelvan::NewReceiver r) {
    return [=](const std::string& b) { return qelvan::AddReceiver(b, r); };
}
// Without an id the edit picks the next free key of [Manufacturers], which is 3 for kCatalogue. An
// id that is given has to be that same number, or the edit is refused.
Op AddMaker(std::string name, std::optional<int> id = std::nullopt) {
    return [=](const std::string& b) { return qelvan::AddManufacturer(b, name, id); };
}

// text with its line "from" replaced by the lines "to" ("" for none); the
// lines given with LF ends.
std::string Replaced(const std::string& text, const std::string& from, const std::string& to) {
    // Works on bytes and takes the first match, so the text looked for has to be distinctive and
    // have the line ends of the text searched. That is why the CRLF cases replace first and
    // convert afterwards. A miss is reported as a failure without ending the test.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.substr(0, at) + to + text.substr(at + from.size());
}

// One edit that must succeed: the operation is run on text, and the whole resulting file must
// equal expected, not just the lines concerned.
struct Case {
    const char* what;
    std::string text;
    Op op;
    std::string expected;
};

// Expected files are derived from the input with Replaced, so a byte that a case does not name has
// to come through as it was. Beside that comparison, VerifyEdit judges the edit against the old
// text, and an empty answer means it found no receiver reading other than intended.
TEST(EditOps, EachCommandChangesOnlyItsLinesAndReadsAsAsked) {
    // The maker is given in lower case with blanks around it, and the section must still carry the
    // listed spelling "Maker B". Of the three aliases two are written, since "m 30 c" and "M30C"
    // compare equal, which makes AliasN=2.
    qelvan::NewReceiver fresh;
    fresh.name = "Model30C";
    fresh.manufacturer = " maker b ";
    fresh.aliases = {"M30C", "m 30 c", "Model 30"};  // the second is the first again
    // The same receiver with the optional values set. Clearing the aliases means that no AliasN
    // line is expected either, and OldRxId and Enabled appear in the section only in this variant.
    qelvan::NewReceiver given = fresh;
    given.id = 7;
    given.oldId = 30;
    given.l2 = true;
    given.disabled = true;
    given.aliases.clear();
    // RxId=12 follows the ids 10 and 11 already in use. The leading line end is the blank line
    // that sets the new section off from the last one.
    const std::string section30 = "\n[Model30C]\nRxId=12\nManufacturer=Maker B\nL2=No\nAliasN=2\nAlias0=M30C\nAlias1=Model 30\n";
    // Alias0 to Alias2 stay behind without a count. Adding another receiver must leave that
    // section exactly as it is.
    const std::string noAliasN = Replaced(kCatalogue, "AliasN=3\n", "");
    // Leaves Alias0 and Alias2 under AliasN=3. Removing M12A then moves "M12 Two" from Alias2 to
    // Alias0 and lowers the count to 2, so the missing key is now Alias1, still below the count.
    const std::string gap = Replaced(kCatalogue, "Alias1=M12 One\n", "");
    const std::string unlinked = Replaced(kCatalogue, "Manufacturer=Maker B\n", "Manufacturer=maker c\n");
    // Two inputs lack their last line end: one is cut by one byte, the CRLF one by two. Their
    // expected files have it again, because new lines can only follow a finished line. In the CRLF
    // cases the added lines must end in CRLF too, as the whole expected text is converted.
    const std::vector<Case> cases = {
        {"alias add: after the last key, before the comment", kCatalogue, AddAlias("Model12A", {"M12 Three"}),
         Replaced(Replaced(kCatalogue, "AliasN=3\n", "AliasN=4\n"), "Alias2=M12 Two\n", "Alias2=M12 Two\nAlias3=M12 Three\n")},
        {"alias add by id, CRLF", qeltest::Crlf(kCatalogue), AddAlias("10", {"  M12 Three "}),
         qeltest::Crlf(Replaced(Replaced(kCatalogue, "AliasN=3\n", "AliasN=4\n"), "Alias2=M12 Two\n",
                                "Alias2=M12 Two\nAlias3=M12 Three\n"))},
        {"alias add: one the receiver has, as the library compares, is left out", kCatalogue,
         AddAlias("model 12a", {"m12one", "New"}),
         Replaced(Replaced(kCatalogue, "AliasN=3\n", "AliasN=4\n"), "Alias2=M12 Two\n", "Alias2=M12 Two\nAlias3=New\n")},
        {"alias add: no AliasN yet", kCatalogue, AddAlias("Model20B", {"M20B", "M 20"}),
         kCatalogue + "AliasN=2\nAlias0=M20B\nAlias1=M 20\n"},
        {"alias add: a file without a last line end", kCatalogue.substr(0, kCatalogue.size() - 1),
         AddAlias("Model20B", {"M20B"}), kCatalogue + "AliasN=1\nAlias0=M20B\n"},
        {"alias add: a listed receiver without a section gets one", Replaced(kCatalogue, "1=Model20B\n", "1=Model20B\n2=Model40\n"),
         AddAlias("Model40", {"M40"}),
         Replaced(kCatalogue, "1=Model20B\n", "1=Model20B\n2=Model40\n") + "\n[Model40]\nAliasN=1\nAlias0=M40\n"},
        {"alias add: two receivers in one edit",
         kCatalogue, [](const std::string& b) { return qelvan::AddAliases(b, {{"Model12A", {"X1"}}, {"Model20B", {"X2"}}}); },
         Replaced(Replaced(kCatalogue, "AliasN=3\n", "AliasN=4\n"), "Alias2=M12 Two\n", "Alias2=M12 Two\nAlias3=X1\n") +
             "AliasN=1\nAlias0=X2\n"},
        {"alias remove: the later ones move down, in order", kCatalogue, Remove("Model12A", {"m12a"}),
         Replaced(Replaced(kCatalogue, "AliasN=3\n", "AliasN=2\n"), "Alias0=M12A\nAlias1=M12 One\nAlias2=M12 Two\n",
                  "Alias0=M12 One\nAlias1=M12 Two\n")},
        {"alias remove: the last one, CRLF", qeltest::Crlf(kCatalogue), Remove("M12A", {"M12 Two"}),
         qeltest::Crlf(Replaced(Replaced(kCatalogue, "AliasN=3\n", "AliasN=2\n"), "Alias2=M12 Two\n", ""))},
        {"alias remove: a gap in the keys stays below the others", gap, Remove("Model12A", {"M12A"}),
         Replaced(Replaced(gap, "AliasN=3\n", "AliasN=2\n"), "Alias0=M12A\nAlias2=M12 Two\n", "Alias0=M12 Two\n")},
        {"disable: Enabled added after the last key", kCatalogue, Enable("Model12A", false),
         Replaced(kCatalogue, "Alias2=M12 Two\n", "Alias2=M12 Two\nEnabled=No\n")},
        {"enable: the value replaced, its blanks kept", qeltest::Crlf(kCatalogue), Enable("Model20B", true),
         qeltest::Crlf(Replaced(kCatalogue, "Enabled = No \n", "Enabled = Yes \n"))},
        {"add: the next list key and a section at the end", kCatalogue, Add(fresh),
         Replaced(kCatalogue, "1=Model20B\n", "1=Model20B\n2=Model30C\n") + section30},
        {"add: CRLF, no last line end", qeltest::Crlf(kCatalogue).substr(0, qeltest::Crlf(kCatalogue).size() - 2), Add(fresh),
         qeltest::Crlf(Replaced(kCatalogue, "1=Model20B\n", "1=Model20B\n2=Model30C\n") + section30)},
        {"add: id, old id, L2 and disabled given", noAliasN, Add(given),
         Replaced(noAliasN, "1=Model20B\n", "1=Model20B\n2=Model30C\n") +
             "\n[Model30C]\nRxId=7\nOldRxId=30\nManufacturer=Maker B\nL2=Yes\nEnabled=No\n"},
        // Model20B names a maker that is not listed: the new entry links it,
        // which the verification holds the edit to.
        {"maker add: the next key, linking the receiver that names it", unlinked, AddMaker(" Maker C "),
         Replaced(unlinked, "2=Maker B\n", "2=Maker B\n3=Maker C\n")},
        {"maker add: CRLF, the id given", qeltest::Crlf(kCatalogue), AddMaker("MakerD", 3),
         qeltest::Crlf(Replaced(kCatalogue, "2=Maker B\n", "2=Maker B\n3=MakerD\n"))},
        {"maker add: a catalogue without the section gets one", "[Receivers]\n0=Model12A\n", AddMaker("MakerA"),
         "[Receivers]\n0=Model12A\n\n[Manufacturers]\n0=MakerA\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Edit e = c.op(c.text);
        // Fatal on purpose: a refused edit has no changed text worth comparing, and the reason
        // printed here says more than a long mismatch would.
        ASSERT_EQ(e.status, EditStatus::kChanged) << e.reason;
        EXPECT_EQ(e.text, c.expected);
        EXPECT_EQ(qelvan::VerifyEdit(c.text, e), "");
    }
}

// Two outcomes that leave the catalogue alone are kept apart: kRefused, where the reason must say
// what stands in the way, and kUnchanged, where the catalogue already reads as asked.
TEST(EditOps, RefusesWhatWouldChangeOtherReceiversOrNotReadBack) {
    // MODEL12a and Model12A differ in case only and so share one section. A change to it would
    // alter the receivers of entries 0 and 2 alike.
    const std::string shared = Replaced(kCatalogue, "1=Model20B\n", "1=Model20B\n2=MODEL12a\n");
    // The count says one alias while Alias1 and Alias2 are still in the section. The next key by
    // the count would be Alias1, which is taken by a line the library does not read, so the add is
    // refused.
    const std::string stale = Replaced(kCatalogue, "AliasN=3\n", "AliasN=1\n");
    // Entries 0, 1 and 3: the next key is 2, and writing it would close the gap in front of entry
    // 3. The edit is refused instead of changing how the list beyond it reads.
    const std::string gapped = Replaced(kCatalogue, "1=Model20B\n", "1=Model20B\n3=Model40\n");
    qelvan::NewReceiver r;
    r.name = "Model30C";
    r.manufacturer = "MakerA";
    // Starts from a receiver that could be added and lets the case spoil one field, so a refusal
    // can only come from that field. r is copied when the lambda is made, which is why its name
    // and maker are set above.
    auto with = [r](std::function<void(qelvan::NewReceiver&)> f) {
        qelvan::NewReceiver n = r;
        f(n);
        return Add(n);
    };
    // reason is a fragment to be found in the message, not the whole of it. Lengths are tried one
    // past each limit: 41 characters against 40 for an alias, 21 against 20 for a receiver name,
    // 20 against 19 for a maker. An alias of exactly 40 passes the first limit and fails the
    // lookup's 39.
    const struct {
        const char* what;
        std::string text;
        Op op;
        std::string reason;
    } cases[] = {
        {"a section two list entries share", shared, AddAlias("Model12A", {"X"}), "list entries 2=MODEL12a"},
        {"the same, disabling", shared, Enable("Model12A", false), "give each its own section"},
        {"an alias of another receiver", kCatalogue, AddAlias("Model20B", {"m12 one"}), "leads to receiver 'Model12A'"},
        {"one alias for two receivers in one edit", kCatalogue,
         [](const std::string& b) { return qelvan::AddAliases(b, {{"Model12A", {"X"}}, {"Model20B", {"x"}}}); },
         "leads to receiver 'Model12A'"},
        {"a key above AliasN the library does not read", stale, AddAlias("Model12A", {"X"}), "has a key Alias1"},
        {"an alias that ends a list", kCatalogue, AddAlias("Model12A", {".x"}), "starts with '.'"},
        {"an alias longer than the library keeps", kCatalogue, AddAlias("Model12A", {std::string(41, 'a')}),
         "longer than the 40"},
        {"an alias of 40 characters, which a lookup keeps 39 of", kCatalogue, AddAlias("Model12A", {std::string(40, 'a')}),
         "a lookup keeps only the first 39"},
        {"an empty alias", kCatalogue, AddAlias("Model12A", {"  "}), "empty alias"},
        {"no such receiver", kCatalogue, Remove("Model99", {"X"}), "no receiver 'Model99'"},
        {"add: a name that resolves as an alias", kCatalogue, with([](auto& n) { n.name = "M12 Two"; }),
         "leads to receiver 'Model12A'"},
        {"add: an alias that resolves", kCatalogue, with([](auto& n) { n.aliases = {"model20b"}; }), "leads to"},
        {"add: a taken id", kCatalogue, with([](auto& n) { n.id = 11; }), "taken by receiver 'Model20B'"},
        {"add: a maker not listed, with the nearest", kCatalogue, with([](auto& n) { n.manufacturer = "MakerC"; }),
         "the nearest: 'MakerA', 'Maker B'"},
        {"add: a name longer than 20", kCatalogue, with([](auto& n) { n.name = std::string(21, 'M'); }),
         "longer than the 20"},
        {"add: a list with entries behind a gap", gapped, Add(r), "after the gap"},
        {"maker add: an id that is not the next key", kCatalogue, AddMaker("MakerC", 5), "the next id is 3, not 5"},
        {"maker add: a name no receiver's Manufacturer keeps whole", kCatalogue, AddMaker(std::string(20, 'M')),
         "longer than the 19"},
        {"maker add: a control character", kCatalogue, AddMaker("Maker\tC"), "holds a control byte"},
        {"maker add: a list with entries behind a gap", Replaced(kCatalogue, "2=Maker B\n", "2=Maker B\n4=Late\n"),
         AddMaker("MakerC"), "after the gap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Edit e = c.op(c.text);
        EXPECT_EQ(e.status, EditStatus::kRefused);
        EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.reason;
    }
    // Already so: "m 12 a" and "M12one" match Alias0 and Alias1 once case and blanks are ignored,
    // and no alias "Other" exists. Model12A has no Enabled key, which reads as enabled, while
    // Model20B is disabled despite the blank after its "No". The two makers match "Maker B" and
    // "MakerA".
    for (const Op& op : {AddAlias("Model12A", {"m 12 a", "M12one"}), Remove("Model12A", {"Other"}),
                         Enable("Model12A", true), Enable("Model20B", false), AddMaker("MAKERB"), AddMaker(" maker a ")})
        EXPECT_EQ(op(kCatalogue).status, EditStatus::kUnchanged);
}

// A maker added under the home manufacturer's id becomes the home
// manufacturer, and the receivers that name it are linked: both said.
TEST(EditOps, MakerAddSaysWhatItLinks) {
    // The listed makers end at 2, so the next one gets id 3, the number Corvane already points to.
    // Model20B names the maker as "MakerC" and the edit adds "makerc", so the link must be found
    // by the loose comparison.
    const std::string text = Replaced(Replaced(kCatalogue, "[Manufacturers]\n", "[Manufacturers]\nCorvane=3\n"),
                                      "Manufacturer=Maker B\n", "Manufacturer=MakerC\n");
    const Edit e = qelvan::AddManufacturer(text, "makerc", std::nullopt);
    ASSERT_EQ(e.status, EditStatus::kChanged) << e.reason;
    EXPECT_EQ(qelvan::VerifyEdit(text, e), "");
    EXPECT_EQ(e.changes, (std::vector<std::string>{
                             "added the manufacturer 'makerc' (id 3) as entry 3 of [Manufacturers]",
                             "1 receiver names it and is linked to it now",
                             "it is the home manufacturer: Corvane in [Manufacturers] is 3"}));
    // Without the link the verification refuses the edit.
    Edit unlinked = e;
    // expected is indexed by list entry, and 1 is Model20B. Adding MakerD leaves that receiver
    // without a link, so borrowing its record makes the edit claim "unlinked" while its text does
    // link it.
    unlinked.expected[1] = qelvan::AddManufacturer(text, "MakerD", std::nullopt).expected[1];
    EXPECT_NE(qelvan::VerifyEdit(text, unlinked).find("'Model20B' (list entry 1) would read otherwise"),
              std::string::npos);
}

// Tampers with a good edit in two ways to show that the verification reads the new text itself and
// does not rely on the status of the edit.
TEST(EditOps, VerificationCatchesARecordThatReadsOtherwise) {
    Edit e = qelvan::SetEnabled(kCatalogue, "Model12A", false);
    ASSERT_EQ(e.status, EditStatus::kChanged);
    Edit wrong = e;
    // Changes the id of a receiver the edit was not about. The message has to name that receiver,
    // Model20B, and not Model12A.
    wrong.text = Replaced(e.text, "RxId = 11", "RxId = 12");
    EXPECT_NE(qelvan::VerifyEdit(kCatalogue, wrong).find("'Model20B' (list entry 1) would read otherwise"),
              std::string::npos);
    wrong.text = kCatalogue;  // the change asked for is not there
    EXPECT_NE(qelvan::VerifyEdit(kCatalogue, wrong).find("'Model12A'"), std::string::npos);
}

// Pins the hunk arithmetic with an insertion near the top and a deletion near the end, far enough
// apart to give two hunks of three context lines each way, fewer where the file ends.
TEST(EditDiff, UnifiedHunksWithContext) {
    std::string before, after;
    // The lines end in CRLF but the expected diff has plain LF, so the carriage return must not
    // show up in the output.
    for (int i = 1; i <= 20; ++i) before += "l" + std::to_string(i) + "\r\n";
    after = Replaced(Replaced(before, "l2\r\n", "l2\r\nnew\r\n"), "l18\r\n", "");
    EXPECT_EQ(qelvan::UnifiedDiff(before, after, "a", "b"),
              "--- a\n+++ b\n@@ -1,5 +1,6 @@\n l1\n l2\n+new\n l3\n l4\n l5\n"
              "@@ -15,6 +16,5 @@\n l15\n l16\n l17\n-l18\n l19\n l20\n");
    EXPECT_EQ(qelvan::UnifiedDiff(before, before, "a", "b"), "");
    // An empty side is written as 0,0, and a count of one is left out, hence "+1" and not "+1,1".
    // Equal texts, above, give no output at all, not even the two header lines.
    EXPECT_EQ(qelvan::UnifiedDiff("", "x\n", "a", "b"), "--- a\n+++ b\n@@ -0,0 +1 @@\n+x\n");
}

// ---- The program ------------------------------------------------------------

class EditCommand : public ::testing::Test {
protected:
    // Edits write in place, so each test gets its own copy of the sample. It goes in a subfolder,
    // which leaves room beside it for the link target and the import outputs without putting a
    // second catalogue in the folder the program is pointed at.
    void SetUp() override {
        fs::create_directory(dir_.path() / "cat");
        fs::copy_file(qeltool::SampleFolder() / "receiver.ini", File());
        original_ = Bytes();
    }
    fs::path Folder() const { return dir_.path() / "cat"; }
    fs::path File() const { return Folder() / "receiver.ini"; }
    // Reads in binary so that line ends are compared as they are on disk. Without an argument it
    // reads the catalogue under test.
    std::string Bytes(const fs::path& p = {}) const {
        std::ifstream in(p.empty() ? File() : p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Puts the folder in front of the arguments, so a test can write its command as a user would,
    // with --json before or after it. The import-igs test calls RunTool directly because that
    // command names its file with --into.
    RunResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--dir", qeltest::Narrow(Folder())});
        return RunTool(args);
    }
    // The receivers as the library answers for them, through the exports.
    nlohmann::json Records() {
        // Goes through the program's own export, so what is compared is how the catalogue reads
        // and not how it is written.
        const RunResult r = Run({"export", "--format", "json"});
        EXPECT_EQ(r.status, 0) << r.err;
        return nlohmann::json::parse(r.out)["receivers"];
    }
    qeltest::TempDir dir_;
    // The sample as copied, used both to show that a refused edit or a dry run wrote nothing and
    // to put the catalogue back between cases.
    std::string original_;
};

// Keeps the order of the rest, so comparing two results also catches receivers that changed
// places.
nlohmann::json Without(nlohmann::json list, const std::string& name) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& r : list)
        if (r["name"] != name) out.push_back(r);
    return out;
}

// A receiver that is not listed gives JSON null. That lets a newly added one, Model77Q, count as
// different from before without a special case.
nlohmann::json Find(const nlohmann::json& list, const std::string& name) {
    for (const auto& r : list)
        if (r["name"] == name) return r;
    return nullptr;
}

TEST_F(EditCommand, EveryOtherReceiverAnswersAsBefore) {
    const nlohmann::json before = Records();
    // named is the one receiver whose record may differ afterwards, and it must differ, so a
    // command that did nothing would fail as well.
    const struct {
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {{"alias", "add", "Model12A", "Model Twelve"}, "Model12A"},
        {{"alias", "remove", "Model12A", "M12A"}, "Model12A"},
        {{"disable", "ModelB100"}, "ModelB100"},
        {{"add", "Model77Q", "--manufacturer", "makerc", "--alias", "M77Q"}, "Model77Q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        // Starts each case from the sample again. The stream is a temporary, closed at the end of
        // the statement, so the bytes are on disk before the program opens the file.
        std::ofstream(File(), std::ios::binary) << original_;
        const RunResult r = Run(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("wrote " + qeltest::Narrow(File())), std::string::npos) << r.out;
        const nlohmann::json after = Records();
        EXPECT_EQ(Without(after, c.named), Without(before, c.named));
        EXPECT_NE(Find(after, c.named), Find(before, c.named));
    }
    // The named ones differ only as asked.
    std::ofstream(File(), std::ios::binary) << original_;
    ASSERT_EQ(Run({"alias", "add", "Model12A", "Model Twelve"}).status, 0);
    nlohmann::json was = Find(before, "Model12A"), is = Find(Records(), "Model12A");
    // The index is taken before the push, so it is the old number of aliases, and the count is
    // taken after it. With AliasN=2 in the sample the new alias has index 2 and the count becomes
    // 3.
    was["aliases"].push_back({{"index", was["aliases"].size()}, {"text", "Model Twelve"}});
    was["aliasCount"] = was["aliases"].size();
    EXPECT_EQ(is, was);
    // Runs on top of the alias just added, with no reset between, so was keeps that alias and only
    // enabled changes.
    ASSERT_EQ(Run({"disable", "Model12A"}).status, 0);
    was["enabled"] = false;
    EXPECT_EQ(Find(Records(), "Model12A"), was);
}

// An edit takes a name or alias only when a lookup with that same text
// finds the receiver: a lookup keeps 39 characters of its text, blanks
// counted, and no header can carry a control byte.
TEST_F(EditCommand, WhatItAcceptsALookupByTheSameTextFinds) {
    // "Model " is 6 characters, its blank included, and 33 more make 39. The pair with a blank
    // shows that the limit applies to the text as typed, not to the text with its blanks dropped.
    const std::string a39 = std::string(39, 'q'), b39 = "Model " + std::string(33, 'q');
    const std::string a40 = a39 + "q", b40 = b39 + "q";
    // "Model 7 Twenty Chars" is exactly 20 characters, the longest name allowed. The literal with
    // \x01 is split in two because the digits 77 would otherwise be read as part of the hex
    // escape.
    const struct {
        std::vector<std::string> args;
        std::string text;  // looked up afterwards
        bool accepted;
    } cases[] = {
        {{"alias", "add", "Model12A", a39}, a39, true},
        {{"alias", "add", "Model12A", b39}, b39, true},
        {{"alias", "add", "Model12A", a40}, a40, false},
        {{"alias", "add", "Model12A", b40}, b40, false},
        {{"alias", "add", "Model12A", "M12\tTab"}, "M12\tTab", false},
        {{"add", "Model77Q", "--manufacturer", "makerc", "--alias", b40}, b40, false},
        {{"add", "Model 7 Twenty Chars", "--manufacturer", "makerc"}, "Model 7 Twenty Chars", true},
        {{"add", "Model\x01" "77", "--manufacturer", "makerc"}, "Model\x01" "77", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.text);
        std::ofstream(File(), std::ios::binary) << original_;
        const RunResult r = Run(c.args);
        // Looks the receiver up by the very text handed to the edit. The answer is judged for
        // accepted cases only, since a refused text was never written.
        const RunResult show = Run({"show", c.text});
        if (c.accepted) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(show.status, 0) << show.out << show.err;
        } else {
            EXPECT_EQ(r.status, 2) << r.out << r.err;
            // Which message is due depends on the text at fault: the add of Model77Q has a good
            // name and a bad alias, while the other refused add fails on its name.
            EXPECT_NE(r.err.find(c.args[0] == "add" && c.args[1] != "Model77Q" ? "cannot add the name" : "cannot add the alias"),
                      std::string::npos) << r.err;
            EXPECT_EQ(Bytes(), original_);
        }
    }
}

// Status 0 is an edit made or shown, 1 is nothing to do, and 2 is a refusal or a command that does
// not exist.
TEST_F(EditCommand, DryRunJsonAndExitStatuses) {
    RunResult r = Run({"alias", "add", "Model12A", "Model Twelve", "--dry-run"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("+Alias2=Model Twelve\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("-AliasN=2\n+AliasN=3\n"), std::string::npos) << r.out;
    EXPECT_EQ(Bytes(), original_);

    // Model12A is enabled already, so this is the "nothing to do" status, and the JSON still names
    // the file it looked at.
    r = Run({"--json", "enable", "Model12A"});
    EXPECT_EQ(r.status, 1);
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["status"], "unchanged");
    EXPECT_EQ(doc["file"], qeltest::Narrow(File()));

    r = Run({"add", "Model77Q", "--manufacturer", "Nobody"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no listed manufacturer is 'Nobody'"), std::string::npos) << r.err;
    // With --json a refusal is reported as a document on standard output, so a caller can parse
    // the result whatever the status.
    r = Run({"--json", "alias", "add", "ModelB100", "M12A"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(nlohmann::json::parse(r.out)["status"], "refused");
    EXPECT_EQ(Bytes(), original_);

    r = Run({"alias", "ad", "Model12A", "X"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("there is no command 'alias ad'; did you mean 'alias add'?"), std::string::npos) << r.err;

    // The first command here that really writes, which is why the comparison with the original
    // bytes comes before it.
    r = Run({"alias", "remove", "Model12A", "M12A", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["changes"][0], "removed the alias 'M12A' of 'Model12A'");
}

// A maker the catalogue does not list is added, and then a receiver of it.
TEST_F(EditCommand, MakerAddThenAReceiverOfIt) {
    RunResult r = Run({"maker", "add", "MakerZ", "--dry-run"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("+5=MakerZ\n"), std::string::npos) << r.out;
    EXPECT_EQ(Bytes(), original_);
    // Still refused after the dry run above, which shows that the preview did not leave the maker
    // listed.
    r = Run({"add", "ModelZ1", "--manufacturer", "MakerZ"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no listed manufacturer is 'MakerZ'"), std::string::npos) << r.err;

    r = Run({"--json", "maker", "add", "MakerZ"});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["status"], "changed");
    const std::string added = doc["changes"][0];
    EXPECT_EQ(added, "added the manufacturer 'MakerZ' (id 5) as entry 5 of [Manufacturers]");
    // The state after the one real change. The three commands that follow, a repeat in another
    // spelling, a wrong id and a mistyped command, must all leave it as it is.
    const std::string written = Bytes();
    r = Run({"maker", "add", "maker z"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("the manufacturer 'MakerZ' (id 5) is listed already"), std::string::npos) << r.out;
    r = Run({"maker", "add", "MakerY", "--id", "999"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("the next id is 6, not 999"), std::string::npos) << r.err;
    r = Run({"maker", "ad", "MakerY"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("did you mean 'maker add'?"), std::string::npos) << r.err;
    EXPECT_EQ(Bytes(), written);

    // Uses another spelling of the maker than the one added, and the record must come back with
    // the listed one, "MakerZ".
    ASSERT_EQ(Run({"add", "ModelZ1", "--manufacturer", "makerz"}).status, 0);
    const nlohmann::json z = Find(Records(), "ModelZ1");
    EXPECT_EQ(z["manufacturer"], "MakerZ") << z;
    r = Run({"manufacturers"});
    EXPECT_NE(r.out.find("MakerZ"), std::string::npos) << r.out;
}

TEST_F(EditCommand, ReadOnlyAndChangedMeanwhileAreLeftAlone) {
    // The mode says read-only, whoever runs the edit (root included).
    fs::permissions(File(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    RunResult r = Run({"disable", "Model12A"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;
    // A dry run writes nothing, so a read-only catalogue is no reason to refuse it.
    EXPECT_EQ(Run({"disable", "Model12A", "--dry-run"}).status, 0);
    // Write permission is needed again because the second half of the test overwrites the file
    // itself.
    fs::permissions(File(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(Bytes(), original_);

    // Another writer between the read and the write.
    std::ostringstream out, err;
    const qelvan::Context ctx{out, err, false};
    const std::string meanwhile = original_ + "; added meanwhile\n";
    // Calls RunEdit in this process because its callback runs at the right moment: the bytes are
    // read and nothing is written yet. The callback replaces the file and then returns a valid
    // edit of the old bytes, which must not land on top of the newer text.
    const int status = qelvan::RunEdit(ctx, qeltest::Narrow(File()), false, [&](const std::string& bytes) {
        std::ofstream(File(), std::ios::binary) << meanwhile;
        return qelvan::SetEnabled(bytes, "Model12A", false);
    });
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.str().find("changed"), std::string::npos) << err.str();
    EXPECT_EQ(Bytes(), meanwhile);
}

#ifndef _WIN32
TEST_F(EditCommand, ASymlinkedCatalogueStaysALink) {
    fs::create_directory(dir_.path() / "real");
    const fs::path real = dir_.path() / "real" / "receiver.ini";
    fs::rename(File(), real);
    fs::create_symlink(real, File());
    ASSERT_EQ(Run({"alias", "add", "Model12A", "Model Twelve"}).status, 0);
    // Replacing the path with a new file would have left a regular file here and the real
    // catalogue unedited. So both are checked: the link is still one, and the change is read from
    // the target's own path.
    EXPECT_TRUE(fs::is_symlink(File()));
    EXPECT_NE(Bytes(real).find("Alias2=Model Twelve"), std::string::npos);
}
#endif

TEST_F(EditCommand, ImportIgsInPlaceWritesWhatOutputWouldAndMapsMakers) {
    const std::string table = qeltest::Narrow(qeltool::ProgramFolder() / "tool-data" / "igs" / "rcvr_ant.tab");
    const std::string file = qeltest::Narrow(File()), copy = qeltest::Narrow(dir_.path() / "copy.ini");
    RunResult r = RunTool({"import-igs", table, "--into", file, "--dry-run"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("+[LEICA GR30]"), std::string::npos);
    EXPECT_NE(r.out.find("gains 0 receivers"), std::string::npos) << r.out;
    EXPECT_EQ(Bytes(), original_);
    // Has to come before the run in place: it needs the unmerged catalogue as its input, and after
    // the merge there would be nothing left to add.
    ASSERT_EQ(RunTool({"import-igs", table, "--into", file, "--output", copy}).status, 0);
    r = RunTool({"import-igs", table, "--into", file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Bytes(), Bytes(copy));
    // Run again: nothing to add, so nothing is written, in place or elsewhere.
    const auto merged = fs::last_write_time(File());
    const std::string other = qeltest::Narrow(dir_.path() / "other.ini");
    // In place, to another file and as a dry run: each must give status 1, leave the bytes and the
    // write time alone, and not create the other file. The time is compared because rewriting the
    // same bytes would pass a check of the content.
    for (const std::vector<std::string>& more : {std::vector<std::string>{}, {"--output", other}, {"--dry-run"}}) {
        std::vector<std::string> args = {"import-igs", table, "--into", file};
        args.insert(args.end(), more.begin(), more.end());
        r = RunTool(args);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find("nothing written: 0 receivers and 0 makers to add"), std::string::npos) << r.out;
        EXPECT_EQ(Bytes(), Bytes(copy));
        EXPECT_EQ(fs::last_write_time(File()), merged);
        EXPECT_FALSE(fs::exists(other));
    }

    std::ofstream(File(), std::ios::binary) << original_;
    // Maps the table's LEICA to a maker already listed, in a loose spelling. No LEICA entry may
    // then appear among the manufacturers, while the receivers keep their names from the table and
    // show MakerB as their maker.
    r = RunTool({"import-igs", table, "--into", file, "--maker", "LEICA=makerb"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Bytes().find("=LEICA\n"), std::string::npos);
    EXPECT_NE(Bytes().find("[LEICA GR30]\nRxId="), std::string::npos);
    r = Run({"show", "LEICA GR30"});
    EXPECT_NE(r.out.find("MakerB"), std::string::npos) << r.out;
    // Three mappings that must be refused: one without "=", one from NOSUCH and one to Nobody. The
    // message has to name the option so that the user knows which argument to change.
    for (const std::string bad : {"LEICA", "NOSUCH=MakerB", "LEICA=Nobody"}) {
        r = RunTool({"import-igs", table, "--into", file, "--maker", bad, "--dry-run"});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.err.find("--maker"), std::string::npos) << r.err;
    }
}

}  // namespace
