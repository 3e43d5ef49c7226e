// The qelvan program as a user runs it: every command on the sample
// catalogue and on small fixtures, in text and JSON, with its exit status.
#include "runner.h"
#include "support/library.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using qeltool::RunResult;
using qeltool::RunTool;

// The sample folder as a plain string, because the argument vectors below hold strings and not
// paths.
std::string Sample() { return qeltool::SampleFolder().string(); }

// Runs a command on the sample catalogue.
RunResult OnSample(std::vector<std::string> args) {
    // The vector is a copy, so the caller's row stays as it was. The folder goes in front of the
    // command: {"list"} becomes {"--dir", folder, "list"}.
    args.insert(args.begin(), {"--dir", Sample()});
    return RunTool(args);
}

// Splits at newlines. The newline that ends the text adds no empty line, so "a\n" gives one line
// and "" gives none, while an empty line in the middle is kept and counted.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// Takes the whole of stdout as one document, so stray text before or after the JSON fails as well.
// The failure is recorded without throwing, and a null value comes back, which lets a caller that
// only wants the syntax checked drop the result.
json Parse(const RunResult& r) {
    try {
        return json::parse(r.out);
    } catch (const json::exception& e) {
        ADD_FAILURE() << "not one JSON document: " << e.what() << "\n" << r.out;
        return json();
    }
}

// An error: nothing on stdout, one line on stderr that starts "qelvan: ".
void ExpectError(const RunResult& r, int status, const std::string& mentions) {
    // These are EXPECT checks, so one run reports everything that is wrong with an error. Most of
    // them attach stderr, without which a wrong status says little.
    EXPECT_EQ(r.status, status) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    // Searching backwards from position 0 can only match at position 0, so this reads as "starts
    // with".
    EXPECT_EQ(r.err.rfind("qelvan: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(mentions), std::string::npos) << r.err;
}

// Keeps the order of the array, so that callers can compare it with the catalogue's order. A name
// that is not a string throws and fails the test.
std::vector<std::string> Names(const json& receivers) {
    std::vector<std::string> names;
    for (const json& r : receivers)
        names.push_back(r["name"]);
    return names;
}

// ---- list ----

TEST(Tool, ListSelectsReceivers) {
    // count is the full number of receivers and first only the names at the head of the list.
    // Three of the 20 receivers are disabled; one of them, Model20B, is a home receiver, hence 6
    // against 5. It stands before Model30C, so the heads with and without --all differ too.
    struct Row {
        std::vector<std::string> args;
        std::size_t count;
        std::vector<std::string> first;
    } rows[] = {
        {{"list"}, 17, {"Unknown", "Model12A", "Model12B", "Model20A", "Model30C"}},
        {{"list", "--all"}, 20, {"Unknown", "Model12A", "Model12B", "Model20A", "Model20B"}},
        {{"list", "--home"}, 5, {"Model12A", "Model12B", "Model20A", "Model30C", "Model40A"}},
        {{"list", "--home", "--all"},
         6,
         {"Model12A", "Model12B", "Model20A", "Model20B", "Model30C"}},
    };
    for (Row& row : rows) {
        // Built before --json is appended, so a failure shows just the options that select:
        // "--home--all" for the last row and an empty label for the plain list.
        const std::string label =
            row.args.size() > 1 ? row.args[1] + (row.args.size() > 2 ? row.args[2] : "") : "";
        row.args.push_back("--json");
        const RunResult r = OnSample(row.args);
        ASSERT_EQ(r.status, 0) << label << r.err;
        const json doc = Parse(r);
        std::vector<std::string> names = Names(doc["receivers"]);
        EXPECT_EQ(names.size(), row.count) << label;
        // The full count is checked above, then the list is cut to the length of the expected
        // head, 17 names to 5. The minimum keeps a list that is too short from being padded with
        // empty names.
        names.resize(std::min(names.size(), row.first.size()));
        EXPECT_EQ(names, row.first) << label;
    }
}

TEST(Tool, ListTextIsAnAlignedTable) {
    const RunResult r = OnSample({"list", "--all"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    // The header and 20 receivers. The assertion is fatal because fixed lines are indexed next.
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], "ID  OLD ID  NAME       MANUFACTURER  ENABLED  L2");
    EXPECT_EQ(lines[2], "10  12      Model12A   MakerA        yes      yes");
    EXPECT_EQ(lines[5], "13  21      Model20B   MakerA        no       no");
    // Every row starts its columns where the header does.
    const std::size_t nameColumn = lines[0].find("NAME"), l2Column = lines[0].find("L2");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // A row without "Model" in it, such as Unknown, is compared with the header's own column
        // and so passes. The others must have their name exactly under NAME.
        EXPECT_EQ(lines[i].find("Model") == std::string::npos ? nameColumn : lines[i].find("Model"),
                  nameColumn)
            << lines[i];
        // The last cell is "yes" or "no", so a complete row reaches at least two characters past
        // the start of the L2 column. The check after it holds that this last column is not
        // padded.
        EXPECT_GE(lines[i].size(), l2Column + 2) << lines[i];
        EXPECT_NE(lines[i].back(), ' ') << lines[i];
    }
}

TEST(Tool, ReceiverJsonHasEveryField) {
    // Here --json stands before the command, elsewhere after it; both places must work.
    const json doc = Parse(OnSample({"--json", "list", "--all"}));
    // Index 0 is Unknown. Model12A serves well here because its id 10 and old id 12 differ, so
    // mixing up the two fields would show.
    const json& r = doc["receivers"][1];
    EXPECT_EQ(r["id"], 10);
    EXPECT_EQ(r["oldId"], 12);
    EXPECT_EQ(r["name"], "Model12A");
    EXPECT_EQ(r["manufacturer"], "MakerA");
    EXPECT_EQ(r["manufacturerId"], 1);
    EXPECT_EQ(r["enabled"], true);
    EXPECT_EQ(r["l2"], true);
    EXPECT_EQ(r["aliasCount"], 2);
    ASSERT_EQ(r["parms"].size(), 10u);
    // The comparison of doubles is exact, so the tool has to print enough digits for 0.12 to read
    // back as the same value.
    EXPECT_EQ(r["parms"][0], 0.12);
    EXPECT_EQ(r["parms"][9], 0.04);
    EXPECT_EQ(doc["receivers"][4]["enabled"], false);  // Model20B
    // The document repeats the selection it was made with: --all was given, --home was not.
    EXPECT_EQ(doc["includeDisabled"], true);
    EXPECT_EQ(doc["homeOnly"], false);
}

// ---- find, oldid ----

TEST(Tool, FindByNameOrAlias) {
    // Each row runs in text and in JSON, and both must give the same status: 0 for found, 3 for
    // found but disabled, 1 for not found. Old id 12 belongs to two receivers, and --l2 decides
    // between them: Model12B without it, Model12A with it.
    struct Row {
        std::vector<std::string> args;
        int status;
        const char* name;  // null: not found
    } rows[] = {
        {{"find", "Model12A"}, 0, "Model12A"},
        {{"find", "model 12 a"}, 0, "Model12A"},         // case and blanks do not count
        {{"find", "M40-A"}, 0, "Model40A"},              // an alias
        {{"find", "M40-A", "--name-only"}, 1, nullptr},  // names only
        {{"find", "ModelB250"}, 3, "ModelB250"},         // disabled: found, status 3
        {{"find", "Model12"}, 1, nullptr},
        {{"find", "D3 Classic"}, 1, nullptr},  // the retired alias
        {{"find", "D3 Survey"}, 0, "ModelD3"},
        {{"oldid", "12"}, 0, "Model12B"},
        {{"oldid", "12", "--l2"}, 0, "Model12A"},
        {{"oldid", "21"}, 3, "Model20B"},  // disabled
        {{"oldid", "21", "--l2"}, 1, nullptr},
        {{"oldid", "255"}, 1, nullptr},  // MakerB's receivers are not home ones
    };
    for (Row& row : rows) {
        const std::string label =
            row.args[0] + " " + row.args[1] + (row.args.size() > 2 ? " " + row.args[2] : "");
        // The text run comes first, because --json is then appended to the same row for the second
        // run.
        const RunResult text = OnSample(row.args);
        EXPECT_EQ(text.status, row.status) << label << ": " << text.err;
        row.args.push_back("--json");
        const RunResult r = OnSample(row.args);
        EXPECT_EQ(r.status, row.status) << label;
        const json doc = Parse(r);
        EXPECT_EQ(doc["found"], row.name != nullptr) << label;
        // A disabled receiver takes this branch too: status 3 still prints the receiver on stdout
        // and leaves stderr empty.
        if (row.name) {
            EXPECT_EQ(doc["receiver"]["name"], row.name) << label;
            EXPECT_NE(text.out.find(row.name), std::string::npos) << label << ": " << text.out;
            EXPECT_EQ(text.err, "") << label;
        } else {
            // A miss is reported in different places. JSON still puts a document on stdout, with
            // found false and a null receiver, while text leaves stdout empty and writes one line
            // to stderr that points to the list command.
            EXPECT_TRUE(doc["receiver"].is_null()) << label;
            ExpectError(text, 1, "qelvan list");
        }
    }
}

// ---- show ----

TEST(Tool, ShowGivesTheWholeReceiver) {
    // Only the document is looked at here; the exit status of show is covered by the table of
    // statuses further down.
    const json doc = Parse(OnSample({"show", "Model40A", "--json"}));
    EXPECT_EQ(doc["receiver"]["id"], 15);
    EXPECT_EQ(doc["manufacturerEntry"]["name"], "MakerA");
    EXPECT_EQ(doc["home"], true);
    ASSERT_EQ(doc["aliases"].size(), 3u);
    EXPECT_EQ(doc["aliases"][1]["text"], "Model 40 A");
    EXPECT_EQ(doc["blueBook"]["ngsCode"], "140");
    EXPECT_EQ(doc["blueBook"]["manufacturer"], "MAKERA");
    EXPECT_EQ(doc["blueBook"]["type"], "DUAL CARRIER PHASE PPS");
    EXPECT_EQ(doc["blueBook"]["model"], "M40A");
    // True when none of the ten extended rows comes from the file. Rows are then indexed as
    // [row][value], so [2][3] is the last of the four values of row 2.
    EXPECT_EQ(doc["extended"]["builtIn"], true);
    ASSERT_EQ(doc["extended"]["rows"].size(), 10u);
    EXPECT_EQ(doc["extended"]["rows"][2][3], 0.167);
    EXPECT_TRUE(doc["notes"].empty());

    // Rows from the file; an id given as a number.
    const json rows = Parse(OnSample({"show", "12", "--json"}));
    EXPECT_EQ(rows["receiver"]["name"], "Model20A");
    // One row from the file is enough to make this false. Row 1 has the file's 7.5, while row 2
    // keeps its built-in 20, so the two sources are mixed row by row.
    EXPECT_EQ(rows["extended"]["builtIn"], false);
    EXPECT_EQ(rows["extended"]["rows"][1][1], 7.5);
    EXPECT_EQ(rows["extended"]["rows"][2][2], 20.0);  // a row it does not give
    EXPECT_EQ(rows["blueBook"]["model"], "MODEL20A");

    const RunResult text = OnSample({"show", "ModelB100"});
    ASSERT_EQ(text.status, 0) << text.err;
    // The parts carry their newlines, which pins a cell to the end of its line: a longer
    // manufacturer cell or an alias after "(none)" would not match.
    for (const char* part : {"ModelB100\n", "  manufacturer  MakerB (id 2)\n",
                             "Aliases\n  (none)\n", "  type          SGL CARRIER PHASE SPS\n",
                             "Extended rows: all built-in values (no row comes from the file)\n",
                             "  ROW  VALUE 0  VALUE 1  VALUE 2  VALUE 3\n",
                             "  9    0.05     1        20       0.167\n"})
        EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;

    // The hint names --all here, since a plain list leaves out the disabled receivers that show
    // can find.
    ExpectError(OnSample({"show", "Model99"}), 1, "qelvan list --all");
    EXPECT_EQ(Parse(OnSample({"show", "Model99", "--json"}))["found"], false);
}

TEST(Tool, ShowSaysWhenAnotherReceiverHasTheId) {
    // Both receivers have id 7. The name finds Second, but the blue book and the aliases are
    // looked up by id and answer for First. So the model is FIRST, the name in capitals because
    // that section sets no BBModel, and not the S2 that Second sets. The note tells the user whose
    // data this is.
    qeltest::TempDir dir;
    dir.Write("receiver.ini",
              "[Manufacturers]\n0=MakerA\n[Receivers]\n0=First\n1=Second\n"
              "[First]\nRxId=7\nManufacturer=MakerA\nAliasN=1\nAlias0=F1\n"
              "[Second]\nRxId=7\nManufacturer=MakerA\nBBModel=S2\n");
    const json doc = Parse(RunTool({"--dir", dir.path().string(), "show", "Second", "--json"}));
    EXPECT_EQ(doc["receiver"]["name"], "Second");
    ASSERT_EQ(doc["notes"].size(), 1u);
    EXPECT_NE(doc["notes"][0].get<std::string>().find("'First'"), std::string::npos);
    EXPECT_EQ(doc["blueBook"]["model"], "FIRST");  // what the library gives for id 7
    EXPECT_EQ(doc["aliases"][0]["text"], "F1");
}

TEST(Tool, JsonKeepsInfiniteParameters) {
    // 1e999 is beyond the range of a double and reads as infinity. JSON has no number for that, so
    // the tool writes the strings "inf" and "-inf", while a finite 2.5 stays a number.
    qeltest::TempDir dir;
    dir.Write("receiver.ini",
              "[Receivers]\n0=Big\n[Big]\nRxId=3\nParms=1e999;-1e999;2.5\n");
    // The value is copied out of the temporary document, which is gone at the end of this
    // statement.
    const json parms =
        Parse(RunTool({"--dir", dir.path().string(), "show", "3", "--json"}))["receiver"]["parms"];
    // All ten parameters are present although the file gives three.
    ASSERT_EQ(parms.size(), 10u);
    EXPECT_EQ(parms[0], "inf");
    EXPECT_EQ(parms[1], "-inf");
    EXPECT_EQ(parms[2], 2.5);
}

// ---- aliases, manufacturers, bluebook ----

TEST(Tool, Aliases) {
    const json doc = Parse(OnSample({"aliases", "21", "--json"}));
    ASSERT_EQ(doc["aliases"].size(), 2u);
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces. The index is the number in the key, not the position in the array, so the second
    // entry has index 2.
    EXPECT_EQ(doc["aliases"][0], (json{{"index", 0}, {"text", "B200"}}));
    EXPECT_EQ(doc["aliases"][1], (json{{"index", 2}, {"text", "B200 Pro"}}));  // index 1 is missing

    const RunResult text = OnSample({"aliases", "42"});
    // The KEY column shows the gap as well: Alias2 follows Alias0 and is not renumbered.
    EXPECT_EQ(text.out, "KEY     ALIAS\nAlias0  D3\nAlias2  D3 Survey\n");
    // No aliases is an answer and not a miss: the sentence goes to stdout and the status is 0. An
    // id that no receiver has is the error case, checked next.
    const RunResult none = OnSample({"aliases", "20"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "ModelB100 has no aliases\n");
    ExpectError(OnSample({"aliases", "99"}), 1, "no receiver has the id, name or alias '99'");
    EXPECT_EQ(Parse(OnSample({"aliases", "99", "--json"}))["found"], false);
}

TEST(Tool, Manufacturers) {
    const RunResult text = OnSample({"manufacturers"});
    EXPECT_EQ(text.status, 0);
    // Only the home manufacturer has a HOME cell. The other lines end right after the name, with
    // no padding up to the empty column.
    EXPECT_EQ(
        text.out,
        "ID  NAME     HOME\n0   Unknown\n1   MakerA   yes\n2   MakerB\n3   MakerC\n4   MakerD\n");
    const json doc = Parse(OnSample({"manufacturers", "--json"}));
    // The home manufacturer is given twice, as this id and as the home flag on its own entry, and
    // the two must agree.
    EXPECT_EQ(doc["homeId"], 1);
    ASSERT_EQ(doc["manufacturers"].size(), 5u);
    EXPECT_EQ(doc["manufacturers"][1], (json{{"id", 1}, {"name", "MakerA"}, {"home", true}}));
}

TEST(Tool, BlueBook) {
    // The expected entry for one receiver id. The rows mix values written in the file with
    // defaults, and one receiver is disabled; it still gets its full entry and differs only in the
    // enabled flag.
    struct Row {
        const char* id;
        const char* code;
        const char* manufacturer;
        const char* type;
        const char* model;
        bool enabled;
    } rows[] = {
        {"10", "101", "MAKERA", "DUAL CARRIER PHASE PPS", "M12A", true},  // from the file
        {"14", "000", "MAKERA", "DUAL CAR CODE-CODELESS", "MODEL30C",
         true},  // defaults; fifth parameter 0
        {"22", "000", "MAKERB", "DUAL CARRIER PHASE PPS", "MODELB25", false},  // disabled
        {"23", "230", "MAKERB SURVEY", "DUAL CARRIER P-CODE", "B300", true},
    };
    for (const Row& row : rows) {
        const json doc = Parse(OnSample({"bluebook", row.id, "--json"}));
        // Compares the whole object, so an extra or a renamed key fails just as a wrong value
        // does.
        EXPECT_EQ(doc["blueBook"], (json{{"ngsCode", row.code},
                                         {"manufacturer", row.manufacturer},
                                         {"type", row.type},
                                         {"model", row.model}}))
            << row.id;
        EXPECT_EQ(doc["enabled"], row.enabled) << row.id;
    }
    // Each column is as wide as its widest cell plus two blanks; the type is longer than its
    // heading, so here the heading is padded.
    EXPECT_EQ(OnSample({"bluebook", "10"}).out,
              "NGS CODE  MANUFACTURER  TYPE                    MODEL\n"
              "101       MAKERA        DUAL CARRIER PHASE PPS  M12A\n");
    ExpectError(OnSample({"bluebook", "99"}), 1, "no receiver has the id, name or alias '99'");
}

TEST(Tool, IdsTakeTheirLow16Bits) {
    // An id is a signed 16-bit number: 65535 is 0xFFFF, and those 16 bits read as -1, the RxId in
    // the file.
    qeltest::TempDir dir;
    dir.Write("receiver.ini", "[Manufacturers]\n0=MakerA\n[Receivers]\n0=Neg\n[Neg]\nRxId=-1\n");
    EXPECT_EQ(
        Parse(RunTool({"--dir", dir.path().string(), "bluebook", "65535", "--json"}))["receiverId"],
        -1);
    // "-1" starts with a dash but has to be taken as the receiver's id and not as an option.
    EXPECT_EQ(
        Parse(RunTool({"--dir", dir.path().string(), "show", "-1", "--json"}))["receiver"]["name"],
        "Neg");
}

// ---- check ----

TEST(Tool, CheckSample) {
    // The file is given as the argument of check, without --dir.
    const RunResult text = RunTool({"check", (qeltool::SampleFolder() / "receiver.ini").string()});
    EXPECT_EQ(text.status, 1);
    const std::vector<std::string> lines = Lines(text.out);
    ASSERT_EQ(lines.size(), 5u) << text.out;
    EXPECT_NE(lines[0].find(": [ModelB200] AliasN: AliasN is 3, but Alias1 is missing"),
              std::string::npos);
    EXPECT_EQ(lines[1].rfind("    fix: ", 0), 0u);
    EXPECT_NE(lines[2].find(": [ModelD3] AliasN: "), std::string::npos);
    EXPECT_NE(lines[4].find(": 2 findings"), std::string::npos);

    // A folder, or --dir, names its receiver.ini.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"check", Sample(), "--json"},
          {"--dir", Sample(), "check", "--json"}}) {
        const RunResult r = RunTool(args);
        EXPECT_EQ(r.status, 1);
        const json doc = Parse(r);
        EXPECT_EQ(doc["count"], 2);
        EXPECT_EQ(doc["findings"][0]["kind"], "alias-gap");
        EXPECT_EQ(doc["findings"][1]["section"], "ModelD3");
        // Findings come in the order of the file, so the one in ModelD3 has the higher line
        // number.
        EXPECT_GT(doc["findings"][1]["line"].get<int>(), doc["findings"][0]["line"].get<int>());
    }
}

// --ignore leaves a kind out of the report and out of the exit status; a
// kind that does not exist is a usage error that lists the kinds.
TEST(Tool, CheckIgnoresKinds) {
    // Status 0 here means that both findings of the sample are alias gaps. The folder is given,
    // but the report names the receiver.ini inside it.
    const RunResult gaps = RunTool({"check", Sample(), "--ignore", "alias-gap"});
    EXPECT_EQ(gaps.status, 0) << gaps.out;
    EXPECT_EQ(gaps.out, (qeltool::SampleFolder() / "receiver.ini").string() + ": no findings\n");
    // --ignore may be repeated. Neither of these kinds occurs in the sample, so both findings stay
    // and the status is still 1.
    const RunResult other = RunTool({"check", Sample(), "--ignore", "name-length", "--ignore", "flag-value", "--json"});
    EXPECT_EQ(other.status, 1);
    EXPECT_EQ(Parse(other)["count"], 2);
    // A kind that is only nearly right must not be silently accepted, as the user would then
    // believe it ignored.
    const RunResult bad = RunTool({"check", Sample(), "--ignore", "alias-gaps"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("alias-gap"), std::string::npos) << bad.err;
    EXPECT_TRUE(bad.out.empty());
}

TEST(Tool, CheckCleanAndFaultyFiles) {
    qeltest::TempDir dir;
    // Write gives back the path of the new file, so the expected report can be built from it. The
    // same file is checked again below through its folder.
    const fs::path clean = dir.Write("clean/receiver.ini",
                                     "[Manufacturers]\nCorvane=0\n0=MakerA\n[Receivers]\n0=A\n"
                                     "[A]\nRxId=1\nManufacturer=MakerA\n");
    const RunResult ok = RunTool({"check", clean.string()});
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_EQ(ok.out, clean.string() + ": no findings\n");
    const json doc = Parse(RunTool({"check", clean.parent_path().string(), "--json"}));
    EXPECT_EQ(doc["count"], 0);
    EXPECT_TRUE(doc["findings"].empty());

    // L2=Y is the flag value that is reported. Only the first finding is compared, so others may
    // follow it.
    const fs::path faulty = dir.Write(
        "faulty.ini",
        "[Manufacturers]\nCorvane=0\n0=MakerA\n[Receivers]\n0=A\n[A]\nManufacturer=MakerA\nL2=Y\n");
    const RunResult r = RunTool({"check", faulty.string(), "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Parse(r)["findings"][0]["kind"], "flag-value");

    // A catalogue without receivers or manufacturers is a finding too.
    for (const char* text : {"", "[Manufacturers]\nCorvane=0\n[Receivers]\n0=.\n"}) {
        const fs::path empty = dir.Write("empty.ini", text);
        const RunResult e = RunTool({"check", empty.string()});
        EXPECT_EQ(e.status, 1) << e.out;
        EXPECT_NE(e.out.find("the catalogue has no receivers"), std::string::npos) << e.out;
        EXPECT_NE(e.out.find("the catalogue has no manufacturers"), std::string::npos) << e.out;
    }

    // A file that cannot be opened is status 2, apart from status 1 for findings. The second path
    // is a folder that does not exist; only empty.ini was written, not "empty".
    ExpectError(RunTool({"check", (dir.path() / "none.ini").string()}), 2, "none.ini");
    ExpectError(RunTool({"check", (dir.path() / "empty").string()}), 2, "empty");
}

// ---- naming a receiver ----

TEST(Tool, FindSaysWhetherTheNameOrWhichAliasMatched) {
    // Model40A also has the alias "Model 40 A", so this text fits both the name and an alias once
    // case and blanks are dropped. The name takes precedence.
    const json byAlias = Parse(OnSample({"find", "model 40 a", "--json"}));
    EXPECT_EQ(byAlias["via"], "name");  // blanks do not count: this is the name
    // The answer gives the alias as the catalogue spells it, "M40-A", and not as it was typed.
    const json alias = Parse(OnSample({"find", "m40-a", "--json"}));
    EXPECT_EQ(alias["via"], "alias");
    EXPECT_EQ(alias["alias"], "M40-A");
    const RunResult text = OnSample({"find", "Model 12 A L2"});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("matched by its alias 'Model 12 A L2'"), std::string::npos) << text.out;
    // A match by name is the plain case, and the text output adds no remark for it.
    EXPECT_EQ(OnSample({"find", "Model12A"}).out.find("matched by"), std::string::npos);
}

TEST(Tool, AMissNamesTheNearestReceivers) {
    // find, and every command that takes a receiver, in text and JSON.
    for (const char* command : {"find", "show", "aliases", "bluebook"}) {
        // The checks inside ExpectError report lines of that helper, so the trace is what tells
        // which command failed.
        SCOPED_TRACE(command);
        const RunResult text = OnSample({command, "Modl12A"});
        // Names one letter away come first, in catalogue order. The text stops at "or ", leaving
        // the third suggestion open; the JSON check below only asks that there are three.
        ExpectError(text, 1, "did you mean 'Model12A' (id 10), 'Model12B' (id 11) or ");
        const RunResult r = OnSample({command, "Modl12A", "--json"});
        EXPECT_EQ(r.status, 1);
        const json doc = Parse(r);
        EXPECT_EQ(doc["found"], false);
        ASSERT_EQ(doc["suggestions"].size(), 3u);
        EXPECT_EQ(doc["suggestions"][0], (json{{"id", 10}, {"name", "Model12A"}}));
    }
    // Through an alias: the receiver is named, with the alias that is near.
    ExpectError(OnSample({"find", "D3 Survy"}), 1, "'ModelD3' (id 42, alias 'D3 Survey')");
    // A number is an id: names are not near it.
    const RunResult id = OnSample({"show", "99"});
    ExpectError(id, 1, "no receiver has the id, name or alias '99'");
    EXPECT_EQ(id.err.find("did you mean"), std::string::npos);
    // The key is there with an empty array, so a reader of the JSON need not test whether it
    // exists.
    EXPECT_TRUE(Parse(OnSample({"bluebook", "99", "--json"}))["suggestions"].empty());
}

TEST(Tool, EveryCommandTakesAnIdOrANameOrAlias) {
    // Four ways to name the receiver with id 15: by id, by name, by name with other case and
    // blanks, and by alias. Each command has to arrive at the same one.
    for (const char* receiver : {"15", "Model40A", "model 40 a", "M40-A"}) {
        SCOPED_TRACE(receiver);
        EXPECT_EQ(Parse(OnSample({"aliases", receiver, "--json"}))["aliases"].size(), 3u);
        EXPECT_EQ(Parse(OnSample({"bluebook", receiver, "--json"}))["blueBook"]["ngsCode"], "140");
        EXPECT_EQ(Parse(OnSample({"show", receiver, "--json"}))["receiver"]["id"], 15);
    }
    EXPECT_EQ(OnSample({"aliases", "ModelD3"}).out, "KEY     ALIAS\nAlias0  D3\nAlias2  D3 Survey\n");
}

TEST(Tool, ExitStatusMirrorsTheLibrarysAnswer) {
    // The status does not depend on the command or on the format: 0 for found, 1 for not found, 3
    // for found but disabled. check is in the table with 1 because the sample has findings.
    struct Row {
        std::vector<std::string> args;
        int status;
    } rows[] = {
        {{"find", "Model12A"}, 0},       {{"find", "ModelB250"}, 3},
        {{"find", "Model99"}, 1},        {{"show", "ModelB250"}, 3},
        {{"show", "22"}, 3},             {{"aliases", "ModelB250"}, 3},
        {{"bluebook", "ModelB250"}, 3},  {{"bluebook", "Model12A"}, 0},
        {{"oldid", "21"}, 3},            {{"oldid", "12"}, 0},
        {{"list", "--names"}, 0},        {{"check"}, 1},
    };
    for (const Row& row : rows)
        for (bool json : {false, true}) {
            std::vector<std::string> args = row.args;
            if (json) args.push_back("--json");
            const RunResult r = OnSample(args);
            EXPECT_EQ(r.status, row.status) << args[0] << " " << args.back() << ": " << r.err;
            // The result is dropped; the call only checks that stdout is one valid document, also
            // when nothing was found.
            if (json) Parse(r);
        }
}

// ---- empty catalogues ----

TEST(Tool, AnEmptyListIsSaidAndLeavesNothingToShow) {
    // Each catalogue has its own subfolder because the file has to be called receiver.ini. The
    // messages are compared as text, so the paths need the separators the tool prints.
    qeltest::TempDir dir;
    // The files as the tool names them, with this system's separators.
    const std::string noReceivers =
        dir.Write("a/receiver.ini", "[Manufacturers]\n0=MakerA\n").make_preferred().string();
    const std::string noMakers = dir.Write("b/receiver.ini", "[Receivers]\n0=Model12A\n[Model12A]\nRxId=10\n")
                                     .make_preferred()
                                     .string();
    const std::string blank = dir.Write("c/receiver.ini", "; nothing\n").make_preferred().string();
    // Takes the path of the file, which the messages name, and passes its folder to the tool,
    // which is what --dir expects.
    const auto run = [](const std::string& file, std::vector<std::string> args) {
        args.insert(args.begin(), {"--dir", fs::path(file).parent_path().string()});
        return RunTool(args);
    };

    // With half a catalogue, the command that needs the empty half fails with status 1. The other
    // command still works with status 0 and warns on stderr, so its stdout stays usable.
    ExpectError(run(noReceivers, {"list"}), 1, noReceivers + " holds no receivers");
    const RunResult makers = run(noReceivers, {"manufacturers"});
    EXPECT_EQ(makers.status, 0);
    EXPECT_EQ(makers.out, "ID  NAME    HOME\n0   MakerA\n");
    EXPECT_NE(makers.err.find("no receivers"), std::string::npos);
    const RunResult listJson = run(noReceivers, {"list", "--json"});
    EXPECT_EQ(listJson.status, 1);
    // JSON still gives a document with an empty array, next to the failing status.
    EXPECT_TRUE(Parse(listJson)["receivers"].empty());

    // The same case the other way round: the receiver is found and printed, and the missing
    // manufacturers are just a warning on stderr.
    const RunResult found = run(noMakers, {"find", "Model12A"});
    EXPECT_EQ(found.status, 0);
    EXPECT_NE(found.err.find(noMakers + " holds no manufacturers"), std::string::npos) << found.err;
    EXPECT_NE(found.out.find("Model12A"), std::string::npos);
    ExpectError(run(noMakers, {"manufacturers"}), 1, "no manufacturers");

    for (const char* command : {"list", "manufacturers", "export"}) {
        SCOPED_TRACE(command);
        const RunResult r = run(blank, {command});
        EXPECT_EQ(r.status, 1);
        // When both halves are empty, one message covers them and points to check, whichever of
        // the commands was run.
        EXPECT_NE(r.err.find(blank + " holds no receivers and no manufacturers; run 'qelvan check"),
                  std::string::npos)
            << r.err;
    }
}

// ---- list ----

TEST(Tool, ListMarksUnlistedManufacturersAndAddsAliases) {
    qeltest::TempDir dir;
    // R2 names a manufacturer that the list does not hold exactly, and R3 has the same id as R1.
    // These are the two things that list has to mark.
    dir.Write("receiver.ini",
              "[Manufacturers]\n0=Unknown\n1=Trimble\n[Receivers]\n0=R1\n1=R2\n2=R3\n"
              "[R1]\nRxId=1\nManufacturer=Trimble\nAliasN=2\nAlias0=One\nAlias1=Uno\n"
              "[R2]\nRxId=2\nManufacturer=Trimble Navigation\n"
              "[R3]\nRxId=1\nManufacturer=Unknown\nAliasN=1\nAlias0=Hidden\n");
    const std::string d = dir.path().string();
    const RunResult text = RunTool({"--dir", d, "list", "--aliases"});
    ASSERT_EQ(text.status, 0) << text.err;
    // Aliases are read by id, and id 1 answers for R1, so R3's alias cannot be read here and the
    // cell says why. R2 has no aliases; its cell is empty and the line ends without blanks. 255 is
    // the old id of a receiver whose section sets none.
    EXPECT_EQ(text.out,
              "ID  OLD ID  NAME  MANUFACTURER                   ENABLED  L2   ALIASES\n"
              "1   255     R1    Trimble                        yes      yes  One | Uno\n"
              "2   255     R2    Trimble Navigation (unlisted)  yes      yes\n"
              "1   255     R3    Unknown                        yes      yes  (unreadable: id "
              "shared with R1)\n");
    const json doc = Parse(RunTool({"--dir", d, "list", "--aliases", "--json"}));
    EXPECT_EQ(doc["receivers"][0]["manufacturerMatched"], true);
    EXPECT_EQ(doc["receivers"][1]["manufacturerMatched"], false);
    // Id 0 alone is ambiguous: it is also the id of the listed manufacturer Unknown, which R3
    // names. manufacturerMatched tells the two cases apart.
    EXPECT_EQ(doc["receivers"][1]["manufacturerId"], 0);
    EXPECT_EQ(doc["receivers"][0]["aliases"][1], (json{{"index", 1}, {"text", "Uno"}}));
    // Null means that the aliases could not be read; a receiver without aliases would have an
    // empty array.
    EXPECT_TRUE(doc["receivers"][2]["aliases"].is_null());
    // One bare name on each line, with no header, in catalogue order. R3 is listed in spite of its
    // shared id.
    EXPECT_EQ(RunTool({"--dir", d, "list", "--names"}).out, "R1\nR2\nR3\n");
    EXPECT_EQ(Parse(RunTool({"--dir", d, "list", "--names", "--json"})),
              (json{"R1", "R2", "R3"}));
    EXPECT_NE(RunTool({"--dir", d, "show", "R2"}).out.find("(id 0, matches no manufacturer)"),
              std::string::npos);
}

// ---- export ----

TEST(Tool, ExportJsonAndCsvHoldTheWholeCatalogue) {
    const json doc = Parse(OnSample({"export"}));
    // Without --format the export is JSON, and disabled receivers are included without --all.
    ASSERT_EQ(doc["receivers"].size(), 20u);
    // A reference into doc, at index 6: Unknown, 12A, 12B, 20A, 20B and 30C come before it.
    const json& m40 = doc["receivers"][6];
    EXPECT_EQ(m40["name"], "Model40A");
    EXPECT_EQ(m40["aliases"].size(), 3u);
    EXPECT_EQ(m40["blueBook"]["ngsCode"], "140");
    EXPECT_EQ(m40["extended"]["builtIn"], true);
    EXPECT_EQ(doc["receivers"][3]["extended"]["rows"][1][1], 7.5);  // Model20A
    EXPECT_EQ(doc["homeId"], 1);
    EXPECT_EQ(doc["manufacturers"].size(), 5u);
    // --json adds nothing to an export that is JSON already; the two documents must be equal.
    EXPECT_EQ(Parse(OnSample({"--json", "export"})), doc);

    const RunResult csv = OnSample({"export", "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> lines = Lines(csv.out);
    ASSERT_EQ(lines.size(), 21u);
    // Only the start of the header is fixed, which pins the order of the leading columns. The row
    // below is read against it.
    EXPECT_EQ(lines[0].rfind("id,old_id,name,manufacturer,manufacturer_id,manufacturer_matched,"
                             "enabled,l2,alias_count,aliases,parms,bb_ngs_code,",
                             0),
              0u);
    EXPECT_EQ(lines[7].rfind("15,40,Model40A,MakerA,1,yes,yes,yes,3,M40A|Model 40 A|M40-A,", 0), 0u)
        << lines[7];
    // A field with a comma or a quote is quoted.
    qeltest::TempDir dir;
    // The name A,"B" is put in quotes for its comma, and each quote inside is doubled, which gives
    // "A,""B""". The row also shows what an almost empty section yields: old id 255 and
    // manufacturer Unknown, id 0, not matched.
    dir.Write("receiver.ini", "[Receivers]\n0=A,\"B\"\n[A,\"B\"]\nRxId=1\n");
    EXPECT_EQ(Lines(RunTool({"--dir", dir.path().string(), "export", "--format", "csv"}).out)[1]
                  .rfind("1,255,\"A,\"\"B\"\"\",Unknown,0,no,", 0),
              0u);
}

// Everything a host can ask of the catalogue loaded from folder, one line an
// answer: every walk, and every lookup by each id, name, alias and old id
// that the walks show, and by name or alias for each of texts (aliases no
// walk shows).
std::vector<std::string> Answers(const fs::path& folder, const std::vector<std::string>& texts) {
    // The library is shared by the whole process, and loading a folder replaces its catalogue. The
    // answers are therefore turned into strings at once, and nothing returned points into the
    // library.
    const qeltest::Library& lib = qeltest::SharedLibrary();
    std::vector<std::string> lines;
    // Makes one line of an answer: the question, the result and the record's bytes in hex, so two
    // loads can be compared bit for bit. -0 and 0, for instance, become different text.
    const auto add = [&](const std::string& what, int result, const void* record, std::size_t n) {
        std::string line = what + " -> " + std::to_string(result);
        // A lookup that finds nothing gives no record to compare, so its bytes are left out;
        // whatever the caller's variable held before would otherwise show up as a difference.
        if (result != QEL_NOT_FOUND) {
            line += " ";
            static const char hex[] = "0123456789abcdef";
            for (std::size_t i = 0; i < n; ++i) {
                const unsigned char b = static_cast<const unsigned char*>(record)[i];
                // High half of the byte first: 0xA7 becomes "a7".
                line += {hex[b >> 4], hex[b & 15]};
            }
        }
        lines.push_back(line);
    };
    // The result of loading is the first line, so a load that ends differently is a difference
    // too.
    lines.push_back("initialize -> " + std::to_string(lib.InitializeFrom(folder)));
    std::vector<ReceiverEntry> all;
    for (int include : {0, 1}) {
        // A null cursor starts a walk. It is set back to null before the home walk, which must
        // begin at the front again.
        QelCursor c = nullptr;
        ReceiverEntry e;
        while (lib.GetNextReceiverEntry(&c, &e, include) == QEL_FOUND) {
            add("walk " + std::to_string(include), 0, &e, sizeof e);
            // Only the pass that includes disabled receivers collects, so every receiver is in the
            // list once, disabled ones too.
            if (include) all.push_back(e);
        }
        c = nullptr;
        while (lib.GetNextCVRReceiverEntry(&c, &e, include) == QEL_FOUND)
            add("home walk " + std::to_string(include), 0, &e, sizeof e);
    }
    QelCursor c = nullptr;
    ManufacturerEntry m;
    std::vector<ManufacturerEntry> makers;
    // The entries are copied to a list first and looked up afterwards, because the lookups below
    // write into the same m.
    while (lib.GetNextManufacturerEntry(&c, &m) == QEL_FOUND) {
        add("manufacturer walk", 0, &m, sizeof m);
        makers.push_back(m);
    }
    for (const ManufacturerEntry& maker : makers) {
        // strnlen stops at the size of the field, so a name that fills it without a closing zero
        // is still taken whole. The string then supplies the zero that the lookup by C string
        // needs.
        const std::string name(maker.name, strnlen(maker.name, sizeof maker.name));
        // The lookup is an argument, so it has filled m before add reads the bytes through the
        // pointer.
        add("manufacturer " + name, lib.GetManufacturerEntryByName(name.c_str(), &m), &m, sizeof m);
    }
    for (const ReceiverEntry& r : all) {
        const std::string id = std::to_string(r.id);
        ReceiverEntry e;
        add("by id " + id, lib.GetReceiverEntryById(r.id, &e), &e, sizeof e);
        const std::string name(r.name, strnlen(r.name, sizeof r.name));
        add("by name " + name, lib.GetReceiverEntryByName(name.c_str(), &e), &e, sizeof e);
        add("by name or alias " + name, lib.GetReceiverEntryByNameOrAlias(name.c_str(), &e), &e,
            sizeof e);
        // Two receivers may share an old id and differ in L2, so both values are asked for.
        for (int l2 : {0, 1})
            add("by old id " + std::to_string(r.oldId) + " " + std::to_string(l2),
                lib.GetReceiverEntryByOldCVRId(r.oldId, l2, &e), &e, sizeof e);
        add("manufacturer id " + std::to_string(r.manufacturerId),
            lib.GetManufacturerEntryById(r.manufacturerId, &m), &m, sizeof m);
        BlueBookEntry bb;
        add("blue book " + id, lib.GetBlueBookEntryById(r.id, &bb), &bb, sizeof bb);
        ExtendedObsParms x;
        add("extended " + id, lib.GetExtendedObsParms(r.id, &x), &x, sizeof x);
        // This walk goes by id. For a receiver that shares its id, it gives the aliases of the one
        // the id answers for, so the other's aliases do not appear here and have to come in
        // through texts.
        QelCursor a = nullptr;
        AliasEntry alias;
        while (lib.GetNextAliasEntry(r.id, &a, &alias) == QEL_FOUND) {
            add("alias walk " + id, 0, &alias, sizeof alias);
            const std::string text(alias.text, strnlen(alias.text, sizeof alias.text));
            // Overwrites e, which the earlier lookups have finished with.
            add("by alias " + text, lib.GetReceiverEntryByNameOrAlias(text.c_str(), &e), &e,
                sizeof e);
        }
    }
    for (const std::string& text : texts) {
        ReceiverEntry e;
        add("by name or alias " + text, lib.GetReceiverEntryByNameOrAlias(text.c_str(), &e), &e,
            sizeof e);
    }
    return lines;
}

// Exports the catalogue in folder as a receiver.ini, loads that into the
// library and compares every answer with the original's, bit for bit.
// Returns the exported file.
std::string ExpectExportLoadsTheSameCatalogue(const fs::path& folder,
                                              const std::vector<std::string>& texts = {}) {
    // The ini text goes to stdout and warnings to stderr, so stdout can be written to a file as it
    // is.
    const RunResult r = RunTool({"--dir", folder.string(), "export", "--format", "ini"});
    EXPECT_EQ(r.status, 0) << r.err;
    qeltest::TempDir out;
    out.Write("receiver.ini", r.out);
    // The two loads run one after the other, since the library holds one catalogue at a time.
    const std::vector<std::string> original = Answers(folder, texts);
    const std::vector<std::string> exported = Answers(out.path(), texts);
    // Runs to the end of the longer list, so answers that are lost or added count as differences.
    // The bounds are tested before either list is indexed.
    for (std::size_t i = 0; i < std::max(original.size(), exported.size()); ++i) {
        if (i >= original.size() || i >= exported.size() || exported[i] != original[i]) {
            ADD_FAILURE() << "answer " << i << " differs: "
                          << (i < original.size() ? original[i] : "none") << " became "
                          << (i < exported.size() ? exported[i] : "none")
                          << "\nthe exported file:\n" << r.out;
            // One line too few shifts all that follow, so only the first difference says anything.
            break;
        }
    }
    // Two loads that both fail would give equal and nearly empty lists; this makes sure that
    // something was compared.
    EXPECT_GT(original.size(), 20u);
    return r.out;
}

TEST(Tool, ExportIniLoadsIntoTheSameCatalogue) {
    ExpectExportLoadsTheSameCatalogue(qeltool::SampleFolder());
}

TEST(Tool, ExportIniNormalisesAFileFullOfPitfalls) {
    qeltest::TempDir dir;
    // The input mixes repeated names in different case, quoted and padded values, names at and
    // beyond twenty characters, names with a quote, semicolon or bracket, a receiver called like
    // the Manufacturers section, alias counts that are negative or far too large, and numbers in
    // unusual forms. Only the answers have to survive the export, not the spelling.
    dir.Write(
        "receiver.ini",
        "; what the library reads otherwise than written\n"
        "[Manufacturers]\nCorvane=7\n0=MakerA\n1= Maker B \n2=\"  Spaced Maker  \"\n3=\n"
        "4=TwentyCharsMakerName123\nRxId=60\n"
        "[Receivers]\n0=Model12A\n1=MODEL12A\n2=\"  Lead\"\n3=Twin\n4=ExactlyTwentyChars12\n"
        "5=ExactlyTwentyChars12AndMore\n6=Unknown\n7=Odd'Quote\n8=Manufacturers\n9=\"'kept'\"\n"
        "10=Semi;colon=eq]br\n11=Absent\n"
        "[model12a]\nRxId=10\nOldRxId=12\nL2=yes\nEnabled=YES\nAliasN=5\nAlias0=M12\n"
        "Alias2=\"  spaced alias  \"\nAlias3=.skipped\nAlias4=\nManufacturer=maker a\n"
        "Parms=1;;2.5d1;1D-2; ;0x10;1e999;-1e999;-0;4.9e-300;99\nParms3=1;2;3;4\nBBNGSCode=ab\n"
        "BBManufacturer=lower maker\nBBModel=longmodelname\n"
        "[Lead]\nRxId=20\nManufacturer=Nobody\nEnabled=No\nAliasN=-3\nL2=No\n"
        "[Twin]\nRxId=10\nAliasN=1\nAlias0=TwinAlias\nBBModel=TW\nParms=0;0;0;0;0\n"
        "[ExactlyTwentyChars12]\nRxId=30\nManufacturer=\"  Spaced Maker  \"\nAliasN=40000\n"
        "[Unknown]\nRxId=0\nParms1=7;7.5\nManufacturer=TwentyCharsMakerName123\nParms4=;;\n"
        "[Odd'Quote]\nRxId=40\nManufacturer=\" 1234567890123456789012345\"\nOldRxId=65535\n"
        "[Manufacturers]\nRxId=61\n"
        "['kept']\nRxId=70\nAliasN=2\nAlias0='both'\nAlias1=\"'inner'\"\n"
        "[Semi;colon=eq]br]\nRxId=80\nManufacturer= Maker  B\nBBType=x\nBBNGSCode=\n");
    // Twin has id 10 like Model12A, so no alias walk shows its alias and it has to be asked for by
    // name.
    ExpectExportLoadsTheSameCatalogue(dir.path(), {"TwinAlias"});
}

// Joins n copies with semicolons and none at the end: Repeated("1", 3) is "1;1;1", and n = 0 gives
// an empty string.
std::string Repeated(const std::string& value, int n) {
    std::string list;
    for (int i = 0; i < n; ++i)
        list += (i ? ";" : "") + value;
    return list;
}

// Every number the library read, however it was written, loads back with the
// same bits, and every line fits the library's value buffer (127 characters).
TEST(Tool, ExportIniKeepsEveryNumberAndEveryLineFits) {
    qeltest::TempDir dir;
    // The lengths are chosen around the limit of 127. Ten times 12345678e15 is 119 characters, but
    // as 1.2345678e22 it would be 129. Seven times .1234567890123456 is 125, but 132 with a zero
    // before each point. Edges holds the smallest and the largest double, -0 and both infinities.
    dir.Write("receiver.ini",
              "[Receivers]\n0=Tenths\n1=Large\n2=Leading\n3=Edges\n4=Rows\n5=Default\n"
              "[Tenths]\nRxId=1\nParms=" + Repeated("0.30000000000000004", 10) +  // cut by the library
              "\n[Large]\nRxId=2\nParms=" + Repeated("12345678e15", 10) +
              "\n[Leading]\nRxId=3\nParms=" + Repeated(".1234567890123456", 7) +
              "\n[Edges]\nRxId=4\nParms=5e-324;-0;1e999;-1e999;0.001;1e5;-2.5e-7;"
              "1.7976931348623157e308;0.16;1.4\n"
              "[Rows]\nRxId=5\nParms=0.16;1.4;0.01;0.05;0.24;0.24;0.24;0.01;0.02;7\n"
              "Parms0=" + Repeated("0.30000000000000004", 4) + "\nParms9=0.05;1;20\n"
              "[Default]\nRxId=6\nParms=0.16;1.4\n"
              "[Manufacturers]\n0=Unknown\n");
    const std::string exported = ExpectExportLoadsTheSameCatalogue(dir.path());
    for (const std::string& line : Lines(exported)) {
        // Section headings have no equals sign and are passed over. For "RxId=10" the value has 7
        // - 4 - 1 = 2 characters.
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) {
            EXPECT_LT(line.size() - eq - 1, 128u) << line;
        }
    }
    // The export has to keep to this short form, as the line would not fit in the usual scientific
    // notation.
    EXPECT_NE(exported.find("Parms=" + Repeated("12345678e15", 10) + "\n"), std::string::npos)
        << exported;
}

// A receiver that shares its id with an earlier one keeps the aliases that
// the lookup by name or alias reaches, in every format.
TEST(Tool, ExportKeepsTheAliasesOfAReceiverThatSharesAnId) {
    qeltest::TempDir dir;
    // Both receivers have id 10 and both have the alias BAR. FOO belongs to B alone, and only the
    // lookup by name or alias gets to it. BAR is asked for as well, since the export must not
    // change which receiver it leads to.
    dir.Write("receiver.ini",
              "[Receivers]\n0=A\n1=B\n[A]\nRxId=10\nAliasN=1\nAlias0=BAR\n"
              "[B]\nRxId=10\nAliasN=2\nAlias0=FOO\nAlias1=BAR\nBBModel=BM\n"
              "[Manufacturers]\n0=Unknown\n");
    const std::string exported = ExpectExportLoadsTheSameCatalogue(dir.path(), {"FOO", "BAR"});
    EXPECT_NE(exported.find("[B]\nRxId=10\n"), std::string::npos) << exported;
    EXPECT_NE(exported.find("Alias0=FOO\n"), std::string::npos) << exported;

    // A second run, because the helper returns only the exported text and the warning is on
    // stderr.
    const RunResult ini = RunTool({"--dir", dir.path().string(), "export", "--format", "ini"});
    EXPECT_NE(ini.err.find("'B' shares its id 10 with 'A'"), std::string::npos) << ini.err;
    EXPECT_NE(ini.err.find("its aliases, which the lookup by name or alias reaches, are"),
              std::string::npos)
        << ini.err;
    const json doc = Parse(RunTool({"--dir", dir.path().string(), "export"}));
    // The JSON names the earlier receiver that the id answers for. The aliases are listed in full,
    // but the blue book is null, as it is looked up by id and would be A's.
    EXPECT_EQ(doc["receivers"][1]["idSharedWith"], "A");
    EXPECT_EQ(doc["receivers"][1]["aliases"],
              json::parse(R"([{"index":0,"text":"FOO"},{"index":1,"text":"BAR"}])"));
    EXPECT_EQ(doc["receivers"][1]["blueBook"], nullptr);
    const std::vector<std::string> csv =
        Lines(RunTool({"--dir", dir.path().string(), "export", "--format", "csv"}).out);
    ASSERT_EQ(csv.size(), 3u);
    // The CSV holds the same two aliases, and the count before them agrees.
    EXPECT_EQ(csv[2].rfind("10,255,B,Unknown,0,yes,yes,yes,2,FOO|BAR,", 0), 0u) << csv[2];
}

// Names in JSON are Windows-1252 text, byte for byte: bytes that also read as
// UTF-8 are not taken so, and two names stay two.
TEST(Tool, JsonNamesAreWindows1252) {
    qeltest::TempDir dir;
    // The bytes C3 A9 are also valid UTF-8 for the character that E9 stands for in Windows-1252.
    // Read as UTF-8, the first name would become equal to the second. The X after them is no hex
    // digit and so ends the escape.
    dir.Write("receiver.ini",
              "[Receivers]\n0=GR\xC3\xA9X\n1=GR\xE9X\n2=\x80\x81\x8D\x8F\x90\x9D\x9F\n"
              "[GR\xC3\xA9X]\nRxId=1\n[GR\xE9X]\nRxId=2\n[\x80\x81\x8D\x8F\x90\x9D\x9F]\nRxId=3\n"
              "[Manufacturers]\n0=Unknown\n");
    const json doc = Parse(RunTool({"--dir", dir.path().string(), "--json", "list", "--all"}));
    // Each byte becomes one character. 80 and 9F have characters of their own in Windows-1252,
    // while 81, 8D, 8F, 90 and 9D keep their number as the code point.
    EXPECT_EQ(Names(doc["receivers"]),
              (std::vector<std::string>{"GR\u00C3\u00A9X", "GR\u00E9X",
                                        "\u20AC\u0081\u008D\u008F\u0090\u009D\u0178"}));
}

// ---- typing mistakes ----

TEST(Tool, TyposGetTheNearestCommandOrOption) {
    // Covers a mistyped command, a mistyped option before and after the command, surplus
    // arguments, and an option with its value joined by an equals sign. The first row has no
    // --dir: the command is checked without needing a catalogue.
    struct Row {
        std::vector<std::string> args;
        const char* says;
    } rows[] = {
        {{"lsit"}, "there is no command 'lsit'; did you mean 'list'?"},
        {{"--dri", Sample(), "list"}, "did you mean '--dir'?"},
        {{"--dir", Sample(), "list", "--aall"}, "unexpected argument '--aall'; did you mean '--all'?"},
        {{"--dir", Sample(), "find", "a", "b", "c"}, "unexpected arguments 'b', 'c'"},
        {{"--dir", Sample(), "export", "--fromat=csv"}, "did you mean '--format'?"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.says);
        // Status 2 is for usage, so a script can tell a mistyped option from a receiver that was
        // not found, which is 1.
        ExpectError(RunTool(row.args), 2, row.says);
    }
}

// ---- errors, help, version ----

TEST(Tool, UsageAndFileErrors) {
    qeltest::TempDir dir;
    // Each row must fail with status 2 and one line that holds the given text. 70000 is refused
    // because an old id goes no higher than 65535; it is not cut to 16 bits as a receiver id is.
    struct Row {
        std::vector<std::string> args;
        const char* mentions;
    } rows[] = {
        {{}, "no command given"},
        {{"lsit"}, "there is no command 'lsit'"},
        {{"--dir", Sample(), "find"}, "TEXT"},
        {{"--dir", Sample(), "aliases"}, "ID|NAME"},
        {{"--dir", Sample(), "export", "--format", "xml"}, "xml"},
        {{"--dir", Sample(), "oldid", "70000"}, "65535"},
        {{"--dir", Sample(), "list", "--bogus"}, "--bogus"},
        {{"--dir", (dir.path() / "missing").string(), "list"}, "there is no folder"},
        {{"--dir", dir.path().string(), "list"}, "there is no receiver.ini in"},
        {{"--dir", (dir.path() / std::string(120, 'd')).string(), "list"},
         "longer than 127 characters"},
    };
    // This folder and its file do exist, so the failure can only come from the length: 120
    // characters plus the 13 of "/receiver.ini" are over 127 even before the temporary folder is
    // counted. It is created before the loop runs, as the table holds just the path.
    fs::create_directories(dir.path() / std::string(120, 'd'));
    dir.Write(std::string(120, 'd') + "/receiver.ini", "[Receivers]\n0=A\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mentions);
        ExpectError(RunTool(row.args), 2, row.mentions);
    }
    // --dir names a folder; a path to receiver.ini itself names its folder.
    dir.Write("other.ini", "[Receivers]\n0=A\n");
    // A file with another name is refused even though its content would load.
    ExpectError(RunTool({"--dir", (dir.path() / "other.ini").string(), "list"}), 2, "not the file");
    const RunResult file =
        RunTool({"--dir", (qeltool::SampleFolder() / "receiver.ini").string(), "list", "--all"});
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(Lines(file.out).size(), 21u);
}

TEST(Tool, HelpAndVersion) {
    // Help needs neither a command nor a catalogue. The words checked include the meaning of the
    // exit statuses, which scripts rely on.
    const RunResult help = RunTool({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"list", "find", "show", "aliases", "manufacturers", "bluebook",
                             "oldid", "export", "check", "--dir", "--json", "--version",
                             "3 found, but the receiver is disabled", "2 usage or file error"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    // oldid needs an argument, but --help is answered before that is asked for.
    const RunResult sub = RunTool({"oldid", "--help"});
    EXPECT_EQ(sub.status, 0);
    EXPECT_NE(sub.out.find("--l2"), std::string::npos);
    const RunResult version = RunTool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("qelvan ") + QELVAN_TEST_VERSION + "\n");
}

// ---- the catalogue the library found when it was loaded ----

TEST(Tool, WithoutDirUsesTheCatalogueTheLibraryLoaded) {
    // A catalogue installed at the build's own path would decide what is loaded without --dir, so
    // the test could not tell which file was read.
    if (fs::exists(qeltool::ConfigFileOfBuild()))
        GTEST_SKIP() << "a catalogue is installed at " << qeltool::ConfigFileOfBuild();
    qeltest::TempDir dir;
    fs::copy_file(qeltool::SampleFolder() / "receiver.ini", dir.path() / "receiver.ini");
    // No --dir is passed: the tool has to use the catalogue that the library found in this folder
    // when it was loaded.
    const RunResult r = qeltool::RunToolWithLibraryIn(dir.path(), {"list", "--all", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Parse(r)["receivers"].size(), 20u);
    // check, too, takes that file.
    const RunResult check = qeltool::RunToolWithLibraryIn(dir.path(), {"check", "--json"});
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_EQ(Parse(check)["count"], 2);
}

TEST(Tool, WithoutDirAndNoCatalogueSaysWhereItLooked) {
    // With a catalogue installed there, the commands would not fail at all.
    if (fs::exists(qeltool::ConfigFileOfBuild()))
        GTEST_SKIP() << "a catalogue is installed at " << qeltool::ConfigFileOfBuild();
    for (const char* command : {"list", "check"}) {
        const RunResult r = RunTool({command});
        // The message has to name the path that was tried, and then --dir as the way to point
        // elsewhere.
        ExpectError(r, 2, qeltool::ConfigFileOfBuild());
        EXPECT_NE(r.err.find("--dir"), std::string::npos) << r.err;
    }
}

// The tool names the file the library read, or where it looked, by the
// library's own rules: a receiver.ini whose path is one character too long
// for the library is neither read nor reported as read.
TEST(Tool, NamesOnlyTheFileTheLibraryCanRead) {
    if (fs::exists(qeltool::ConfigFileOfBuild()))
        GTEST_SKIP() << "a catalogue is installed at " << qeltool::ConfigFileOfBuild();
    // The longest path that the library reads, and one character more.
    for (const std::size_t configPath : {127u, 128u}) {
        qeltest::TempDir dir;
        // Links are resolved first, so that the length measured here is that of the real path.
        fs::path folder = fs::canonical(dir.path());
        const std::size_t room = configPath - std::string("/receiver.ini").size();
        // Adds folder names until the length is exact. For a start of 50 characters and room for
        // 114, the names have 30, 30 and 1 characters: 50, 81, 112, 114. One is taken off each
        // time for the separator, and the limit of 30 keeps the names short.
        while (folder.string().size() < room) {
            const std::size_t left = room - folder.string().size() - 1;
            folder /= std::string(std::min<std::size_t>(left, 30), 'd');
        }
        fs::create_directories(folder);
        // Ends the test if the length was not met, for example because the temporary folder is
        // longer than the room to begin with. The two cases mean nothing unless the length is
        // exact.
        ASSERT_EQ((folder / "receiver.ini").string().size(), configPath);
        fs::copy_file(qeltool::SampleFolder() / "receiver.ini", folder / "receiver.ini");
        const RunResult r = qeltool::RunToolWithLibraryIn(folder, {"list", "--all", "--json"});
        if (configPath == 127) {
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(Parse(r)["receivers"].size(), 20u);
        } else {
            ExpectError(r, 2, "found no catalogue");
            // Naming this file would suggest that the library had tried it, when it is too long
            // for it to read.
            EXPECT_EQ(r.err.find((folder / "receiver.ini").string()), std::string::npos) << r.err;
        }
    }
}

}  // namespace
