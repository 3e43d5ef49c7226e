// The qelvan program as a user runs it: every command on the sample
// catalogue and on small fixtures, in text and JSON, with its exit status.
#include "runner.h"
#include "support/library.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using qeltool::RunResult;
using qeltool::RunTool;

std::string Sample() { return qeltool::SampleFolder().string(); }

// Runs a command on the sample catalogue.
RunResult OnSample(std::vector<std::string> args) {
    args.insert(args.begin(), {"--dir", Sample()});
    return RunTool(args);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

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
    EXPECT_EQ(r.status, status) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("qelvan: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(mentions), std::string::npos) << r.err;
}

std::vector<std::string> Names(const json& receivers) {
    std::vector<std::string> names;
    for (const json& r : receivers)
        names.push_back(r["name"]);
    return names;
}

// ---- list ----

TEST(Tool, ListSelectsReceivers) {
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
        const std::string label =
            row.args.size() > 1 ? row.args[1] + (row.args.size() > 2 ? row.args[2] : "") : "";
        row.args.push_back("--json");
        const RunResult r = OnSample(row.args);
        ASSERT_EQ(r.status, 0) << label << r.err;
        const json doc = Parse(r);
        std::vector<std::string> names = Names(doc["receivers"]);
        EXPECT_EQ(names.size(), row.count) << label;
        names.resize(std::min(names.size(), row.first.size()));
        EXPECT_EQ(names, row.first) << label;
    }
}

TEST(Tool, ListTextIsAnAlignedTable) {
    const RunResult r = OnSample({"list", "--all"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], "ID  OLD ID  NAME       MANUFACTURER  ENABLED  L2");
    EXPECT_EQ(lines[2], "10  12      Model12A   MakerA        yes      yes");
    EXPECT_EQ(lines[5], "13  21      Model20B   MakerA        no       no");
    // Every row starts its columns where the header does.
    const std::size_t nameColumn = lines[0].find("NAME"), l2Column = lines[0].find("L2");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].find("Model") == std::string::npos ? nameColumn : lines[i].find("Model"),
                  nameColumn)
            << lines[i];
        EXPECT_GE(lines[i].size(), l2Column + 2) << lines[i];
        EXPECT_NE(lines[i].back(), ' ') << lines[i];
    }
}

TEST(Tool, ReceiverJsonHasEveryField) {
    const json doc = Parse(OnSample({"--json", "list", "--all"}));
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
    EXPECT_EQ(r["parms"][0], 0.12);
    EXPECT_EQ(r["parms"][9], 0.04);
    EXPECT_EQ(doc["receivers"][4]["enabled"], false);  // Model20B
    EXPECT_EQ(doc["includeDisabled"], true);
    EXPECT_EQ(doc["homeOnly"], false);
}

// ---- find, oldid ----

TEST(Tool, FindByNameOrAlias) {
    struct Row {
        std::vector<std::string> args;
        int status;
        const char* name;  // null: not found
    } rows[] = {
        {{"find", "Model12A"}, 0, "Model12A"},
        {{"find", "model 12 a"}, 0, "Model12A"},         // case and blanks do not count
        {{"find", "M40-A"}, 0, "Model40A"},              // an alias
        {{"find", "M40-A", "--name-only"}, 1, nullptr},  // names only
        {{"find", "ModelB250"}, 0, "ModelB250"},         // disabled, still found
        {{"find", "Model12"}, 1, nullptr},
        {{"find", "D3 Classic"}, 1, nullptr},  // the retired alias
        {{"find", "D3 Survey"}, 0, "ModelD3"},
        {{"oldid", "12"}, 0, "Model12B"},
        {{"oldid", "12", "--l2"}, 0, "Model12A"},
        {{"oldid", "21"}, 0, "Model20B"},
        {{"oldid", "21", "--l2"}, 1, nullptr},
        {{"oldid", "255"}, 1, nullptr},  // MakerB's receivers are not home ones
    };
    for (Row& row : rows) {
        const std::string label =
            row.args[0] + " " + row.args[1] + (row.args.size() > 2 ? " " + row.args[2] : "");
        const RunResult text = OnSample(row.args);
        EXPECT_EQ(text.status, row.status) << label << ": " << text.err;
        row.args.push_back("--json");
        const RunResult r = OnSample(row.args);
        EXPECT_EQ(r.status, row.status) << label;
        const json doc = Parse(r);
        EXPECT_EQ(doc["found"], row.name != nullptr) << label;
        if (row.name) {
            EXPECT_EQ(doc["receiver"]["name"], row.name) << label;
            EXPECT_NE(text.out.find(row.name), std::string::npos) << label << ": " << text.out;
            EXPECT_EQ(text.err, "") << label;
        } else {
            EXPECT_TRUE(doc["receiver"].is_null()) << label;
            ExpectError(text, 1, "qelvan list");
        }
    }
}

// ---- show ----

TEST(Tool, ShowGivesTheWholeReceiver) {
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
    EXPECT_EQ(doc["extended"]["builtIn"], true);
    ASSERT_EQ(doc["extended"]["rows"].size(), 10u);
    EXPECT_EQ(doc["extended"]["rows"][2][3], 0.167);
    EXPECT_TRUE(doc["notes"].empty());

    // Rows from the file; an id given as a number.
    const json rows = Parse(OnSample({"show", "12", "--json"}));
    EXPECT_EQ(rows["receiver"]["name"], "Model20A");
    EXPECT_EQ(rows["extended"]["builtIn"], false);
    EXPECT_EQ(rows["extended"]["rows"][1][1], 7.5);
    EXPECT_EQ(rows["extended"]["rows"][2][2], 20.0);  // a row it does not give
    EXPECT_EQ(rows["blueBook"]["model"], "MODEL20A");

    const RunResult text = OnSample({"show", "ModelB100"});
    ASSERT_EQ(text.status, 0) << text.err;
    for (const char* part : {"ModelB100\n", "  manufacturer  MakerB (id 2)\n",
                             "Aliases\n  (none)\n", "  type          SGL CARRIER PHASE SPS\n",
                             "Extended rows: all built-in values (no row comes from the file)\n",
                             "  ROW  VALUE 0  VALUE 1  VALUE 2  VALUE 3\n",
                             "  9    0.05     1        20       0.167\n"})
        EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;

    ExpectError(OnSample({"show", "Model99"}), 1, "qelvan list --all");
    EXPECT_EQ(Parse(OnSample({"show", "Model99", "--json"}))["found"], false);
}

TEST(Tool, ShowSaysWhenAnotherReceiverHasTheId) {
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
    qeltest::TempDir dir;
    dir.Write("receiver.ini",
              "[Receivers]\n0=Big\n[Big]\nRxId=3\nParms=1e999;-1e999;2.5\n");
    const json parms =
        Parse(RunTool({"--dir", dir.path().string(), "show", "3", "--json"}))["receiver"]["parms"];
    ASSERT_EQ(parms.size(), 10u);
    EXPECT_EQ(parms[0], "inf");
    EXPECT_EQ(parms[1], "-inf");
    EXPECT_EQ(parms[2], 2.5);
}

// ---- aliases, manufacturers, bluebook ----

TEST(Tool, Aliases) {
    const json doc = Parse(OnSample({"aliases", "21", "--json"}));
    ASSERT_EQ(doc["aliases"].size(), 2u);
    EXPECT_EQ(doc["aliases"][0], (json{{"index", 0}, {"text", "B200"}}));
    EXPECT_EQ(doc["aliases"][1], (json{{"index", 2}, {"text", "B200 Pro"}}));  // index 1 is missing

    const RunResult text = OnSample({"aliases", "42"});
    EXPECT_EQ(text.out, "KEY     ALIAS\nAlias0  D3\nAlias2  D3 Survey\n");
    const RunResult none = OnSample({"aliases", "20"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "ModelB100 has no aliases\n");
    ExpectError(OnSample({"aliases", "99"}), 1, "no receiver has the id 99");
    EXPECT_EQ(Parse(OnSample({"aliases", "99", "--json"}))["found"], false);
}

TEST(Tool, Manufacturers) {
    const RunResult text = OnSample({"manufacturers"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(
        text.out,
        "ID  NAME     HOME\n0   Unknown\n1   MakerA   yes\n2   MakerB\n3   MakerC\n4   MakerD\n");
    const json doc = Parse(OnSample({"manufacturers", "--json"}));
    EXPECT_EQ(doc["homeId"], 1);
    ASSERT_EQ(doc["manufacturers"].size(), 5u);
    EXPECT_EQ(doc["manufacturers"][1], (json{{"id", 1}, {"name", "MakerA"}, {"home", true}}));
}

TEST(Tool, BlueBook) {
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
        EXPECT_EQ(doc["blueBook"], (json{{"ngsCode", row.code},
                                         {"manufacturer", row.manufacturer},
                                         {"type", row.type},
                                         {"model", row.model}}))
            << row.id;
        EXPECT_EQ(doc["enabled"], row.enabled) << row.id;
    }
    EXPECT_EQ(OnSample({"bluebook", "10"}).out,
              "NGS CODE  MANUFACTURER  TYPE                    MODEL\n"
              "101       MAKERA        DUAL CARRIER PHASE PPS  M12A\n");
    ExpectError(OnSample({"bluebook", "99"}), 1, "no receiver has the id 99");
}

TEST(Tool, IdsTakeTheirLow16Bits) {
    qeltest::TempDir dir;
    dir.Write("receiver.ini", "[Manufacturers]\n0=MakerA\n[Receivers]\n0=Neg\n[Neg]\nRxId=-1\n");
    EXPECT_EQ(
        Parse(RunTool({"--dir", dir.path().string(), "bluebook", "65535", "--json"}))["receiverId"],
        -1);
    EXPECT_EQ(
        Parse(RunTool({"--dir", dir.path().string(), "show", "-1", "--json"}))["receiver"]["name"],
        "Neg");
}

// ---- check ----

TEST(Tool, CheckSample) {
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
        EXPECT_GT(doc["findings"][1]["line"].get<int>(), doc["findings"][0]["line"].get<int>());
    }
}

TEST(Tool, CheckCleanAndFaultyFiles) {
    qeltest::TempDir dir;
    const fs::path clean = dir.Write("clean/receiver.ini",
                                     "[Manufacturers]\nCorvane=0\n0=MakerA\n[Receivers]\n0=A\n"
                                     "[A]\nRxId=1\nManufacturer=MakerA\n");
    const RunResult ok = RunTool({"check", clean.string()});
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_EQ(ok.out, clean.string() + ": no findings\n");
    const json doc = Parse(RunTool({"check", clean.parent_path().string(), "--json"}));
    EXPECT_EQ(doc["count"], 0);
    EXPECT_TRUE(doc["findings"].empty());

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

    ExpectError(RunTool({"check", (dir.path() / "none.ini").string()}), 2, "none.ini");
    ExpectError(RunTool({"check", (dir.path() / "empty").string()}), 2, "empty");
}

// ---- errors, help, version ----

TEST(Tool, UsageAndFileErrors) {
    qeltest::TempDir dir;
    struct Row {
        std::vector<std::string> args;
        const char* mentions;
    } rows[] = {
        {{}, "no command given"},
        {{"lsit"}, "there is no command 'lsit'"},
        {{"--dir", Sample(), "find"}, "TEXT"},
        {{"--dir", Sample(), "aliases", "x"}, "ID"},
        {{"--dir", Sample(), "bluebook", "70000"}, "65535"},
        {{"--dir", Sample(), "list", "--bogus"}, "--bogus"},
        {{"--dir", (dir.path() / "missing").string(), "list"}, "there is no folder"},
        {{"--dir", dir.path().string(), "list"}, "there is no receiver.ini in"},
        {{"--dir", (dir.path() / std::string(120, 'd')).string(), "list"},
         "longer than 127 characters"},
    };
    fs::create_directories(dir.path() / std::string(120, 'd'));
    dir.Write(std::string(120, 'd') + "/receiver.ini", "[Receivers]\n0=A\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mentions);
        ExpectError(RunTool(row.args), 2, row.mentions);
    }
    // --dir names a folder; a path to receiver.ini itself names its folder.
    dir.Write("other.ini", "[Receivers]\n0=A\n");
    ExpectError(RunTool({"--dir", (dir.path() / "other.ini").string(), "list"}), 2, "not the file");
    const RunResult file =
        RunTool({"--dir", (qeltool::SampleFolder() / "receiver.ini").string(), "list", "--all"});
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(Lines(file.out).size(), 21u);
    // A file with nothing the library can use.
    dir.Write("blank/receiver.ini", "; nothing\n");
    ExpectError(RunTool({"--dir", (dir.path() / "blank").string(), "list"}), 2, "qelvan check");
}

TEST(Tool, HelpAndVersion) {
    const RunResult help = RunTool({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"list", "find", "show", "aliases", "manufacturers", "bluebook",
                             "oldid", "check", "--dir", "--json", "--version"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    const RunResult sub = RunTool({"oldid", "--help"});
    EXPECT_EQ(sub.status, 0);
    EXPECT_NE(sub.out.find("--l2"), std::string::npos);
    const RunResult version = RunTool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("qelvan ") + QELVAN_TEST_VERSION + "\n");
}

// ---- the catalogue the library found when it was loaded ----

TEST(Tool, WithoutDirUsesTheCatalogueTheLibraryLoaded) {
    if (fs::exists(qeltool::ConfigFileOfBuild()))
        GTEST_SKIP() << "a catalogue is installed at " << qeltool::ConfigFileOfBuild();
    qeltest::TempDir dir;
    fs::copy_file(qeltool::SampleFolder() / "receiver.ini", dir.path() / "receiver.ini");
    const RunResult r = qeltool::RunToolWithLibraryIn(dir.path(), {"list", "--all", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Parse(r)["receivers"].size(), 20u);
    // check, too, takes that file.
    const RunResult check = qeltool::RunToolWithLibraryIn(dir.path(), {"check", "--json"});
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_EQ(Parse(check)["count"], 2);
}

TEST(Tool, WithoutDirAndNoCatalogueSaysWhereItLooked) {
    if (fs::exists(qeltool::ConfigFileOfBuild()))
        GTEST_SKIP() << "a catalogue is installed at " << qeltool::ConfigFileOfBuild();
    for (const char* command : {"list", "check"}) {
        const RunResult r = RunTool({command});
        ExpectError(r, 2, qeltool::ConfigFileOfBuild());
        EXPECT_NE(r.err.find("--dir"), std::string::npos) << r.err;
    }
}

}  // namespace
