// "qelvan sitelog" and "qelvan rinex --sitelogs" run as a user runs them, on
// the shipped real logs and the IGS catalogue, with headers at epochs
// inside, at the edges of and before the logs' blocks.
#include "antex_fixture.h"
#include "runner.h"
#include "sitelog/geodesyml.h"
#include "support/library.h"
#include "rinex/compression.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using qeltool::RunResult;
using qeltool::RunTool;

// The test data are found from the program's own path, so the tests do not depend on the current
// folder.
fs::path ToolData() { return qeltool::ProgramFolder() / "tool-data"; }
fs::path RealLog(const std::string& name) { return ToolData() / "sitelogs" / name; }
// The names matter as well as the contents: FYHA's station is taken from its file name, and AAA6's
// long name carries the 9-character id AAA600USA.
const std::string kFyha = "fyha_20161220.log", kAaa6 = "AAA600USA_20240418.log";

// Binary mode keeps the line ends as they are in the file, so a log that is changed and written
// back differs only where a test changed it. A file that cannot be opened reads as "".
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The catalogue option goes in front of the subcommand and the rest follows as given. The
// arguments are taken by value because the list is changed here.
RunResult RunQelvan(std::vector<std::string> args) {
    args.insert(args.begin(), {"--dir", (ToolData() / "igs-catalogue").string()});
    return RunTool(args);
}

// Output that is no JSON fails the test but does not throw: the failure shows both streams, which
// tell why the tool wrote no document, and the caller gets an empty object.
json Document(const RunResult& r) {
    try {
        return json::parse(r.out);
    } catch (const json::exception& e) {
        ADD_FAILURE() << e.what() << "\nout: " << r.out << "\nerr: " << r.err;
        return json::object();
    }
}

// A header line: content in columns 1-60, the label after it.
std::string Line(std::string content, const std::string& label) {
    // resize cuts as well as pads, so longer content loses its end rather than pushing the label
    // out of column 61.
    content.resize(60, ' ');
    return content + label + "\n";
}
std::string Pad(std::string s, std::size_t n) {
    // Like Line, this cuts a value longer than n, so the next field keeps its column.
    s.resize(n, ' ');
    return s;
}
// Right-aligns v as a fixed-width number field: Num(4, 6) gives five blanks and "4". The digits
// must fit in width, because the subtraction is unsigned.
std::string Num(int v, std::size_t width) {
    const std::string s = std::to_string(v);
    return std::string(width - s.size(), ' ') + s;
}

// The defaults agree with the FYHA log at their epoch, when blocks 3.4 and 4.2 are in force. A
// test therefore changes one field to get exactly one difference.
struct Equipment {
    std::string marker = "FYHA";
    std::string recNumber = "1830135", recType = "LEICA GR25", recVersion = "4.02/6.522";
    std::string antNumber = "10351006", antType = "LEIAR25.R4", radome = "LEIT";
    std::string firstObs = "2017 4 3 15 0 0";  // "" leaves the line out; else y m d h mi s
};

// Writes the smallest header these tests need, with the values in fixed columns. The antenna type
// takes 16 columns and the radome the next 4, so "LEIAR25.R4" is followed by six blanks before
// "LEIT".
std::string Header(const Equipment& e) {
    std::string h = Line("     3.04           OBSERVATION DATA    M", "RINEX VERSION / TYPE");
    h += Line(e.marker, "MARKER NAME");
    h += Line(Pad(e.recNumber, 20) + Pad(e.recType, 20) + e.recVersion, "REC # / TYPE / VERS");
    h += Line(Pad(e.antNumber, 20) + Pad(e.antType, 16) + e.radome, "ANT # / TYPE");
    // Leaving the whole line out, not writing a blank one, is what gives a header without a first
    // epoch.
    if (!e.firstObs.empty()) {
        std::istringstream in(e.firstObs);
        int y, mo, d, hh, mi, s;
        in >> y >> mo >> d >> hh >> mi >> s;
        // Five fields of 6 columns, then the seconds in 13 (5 for the whole part and 8 for
        // ".0000000"), five blanks and the time system in columns 49-51. "2017 4 3 15 0 0" becomes
        // 2017, 4, 3, 15, 0 and 0.0000000, each right-aligned.
        h += Line(Num(y, 6) + Num(mo, 6) + Num(d, 6) + Num(hh, 6) + Num(mi, 6) + Num(s, 5) + ".0000000     GPS",
                  "TIME OF FIRST OBS");
    }
    return h + Line("", "END OF HEADER");
}

// The "files" entries of a rinex JSON document by their file name.
std::map<std::string, json> ByName(const json& doc) {
    // The key is the bare file name, so the lookups do not depend on the temporary folder. Entries
    // with the same name replace one another, and a document without "files" gives an empty map.
    std::map<std::string, json> files;
    for (const json& f : doc.value("files", json::array()))
        files[fs::path(f["path"].get<std::string>()).filename().string()] = f;
    return files;
}

// The names stay in the tool's order, and the tests compare the whole list, so both a missing and
// an extra difference fail.
std::vector<std::string> Fields(const json& sitelog) {
    std::vector<std::string> fields;
    for (const json& d : sitelog["differences"]) fields.push_back(d["field"]);
    return fields;
}

// ---- sitelog ----------------------------------------------------------------------

TEST(SiteLogCommand, RealLogs) {
    // One run lists both logs, and the entries of "logs" follow the order of the arguments.
    const RunResult r = RunQelvan({"--json", "sitelog", RealLog(kFyha).string(), RealLog(kAaa6).string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const json doc = Document(r);
    ASSERT_EQ(doc["logs"].size(), 2u);
    const json& fyha = doc["logs"][0];
    EXPECT_EQ(fyha["station"], "FYHA");  // the id field holds junk: the file name's
    ASSERT_EQ(fyha["receivers"].size(), 4u);
    // Index 2 is block 3.3, the same block whose line the text run below looks for.
    EXPECT_EQ(fyha["receivers"][2]["firmware"], "3.22/6.521");
    // The last receiver is still in place, so its removal date is null, not an empty string.
    EXPECT_EQ(fyha["receivers"][3]["removed"], nullptr);
    EXPECT_EQ(fyha["receivers"][0]["match"]["name"], "LEICA GR25");
    EXPECT_EQ(fyha["antennas"][1]["radome"], "LEIT");
    EXPECT_EQ(fyha["antennas"][1]["installed"], "2014-11-24T13:30Z");
    EXPECT_TRUE(fyha["usable"]);
    // Findings alone do not make a log unusable: this one has some, yet it is usable and the run
    // ends with status 0.
    EXPECT_FALSE(fyha["findings"].empty());
    const json& aaa6 = doc["logs"][1];
    EXPECT_EQ(aaa6["station"], "AAA6");
    EXPECT_EQ(aaa6["antennas"][0]["type"], "JAV_GRANT-G3T");
    EXPECT_EQ(aaa6["antennas"][0]["radome"], "JVDM");
    // The summary adds up both logs: 4 receiver blocks of FYHA and 2 of AAA6 make 6, all found in
    // the catalogue; 2 antenna blocks and 1 make 3.
    EXPECT_EQ(doc["summary"]["receivers"], 6);
    EXPECT_EQ(doc["summary"]["found"], 6);
    EXPECT_EQ(doc["summary"]["antennas"], 3);

    // The same log as text, now with the IGS table, which adds the remarks on the codes to the
    // antenna line. A block with a removal date reads "from ... to", one still in force "since".
    const RunResult text = RunQelvan({"sitelog", "--igs", (ToolData() / "igs" / "rcvr_ant.tab").string(),
                                RealLog(kFyha).string()});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("3.3  receiver 'LEICA GR25', serial '1830135', firmware '3.22/6.521', from "
                            "2016-04-04T17:19Z to 2016-12-20T08:55Z: found: "),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("4.2  antenna 'LEIAR25.R4', radome 'LEIT', serial '10351006', since "
                            "2014-11-24T13:30Z; an IGS antenna code, an IGS radome code"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("0 codes not in the IGS table"), std::string::npos) << text.out;
}

// A receiver the catalogue lacks and codes the IGS table lacks: said, with
// the nearest names, and the status 1.
TEST(SiteLogCommand, UnknownTypesAndCodes) {
    // The changed log is written to a folder of its own under the shipped log's name, so the
    // shipped file stays as it is and the station is still AAA6.
    qeltest::TempDir dir;
    std::string log = ReadAll(RealLog(kAaa6));
    // The radome stands in the log twice, at the end of the antenna type and in a field of its
    // own, so both are changed to agree. "JAV_GRANT-NOPE  QQQQ" has 20 characters like the text it
    // replaces, which keeps the radome in its columns.
    for (auto [from, to] : {std::pair<std::string, std::string>{"JAVAD TRE_3 DELTA", "JAVAD TRE_3 DELTX"},
                            {"JAV_GRANT-G3T   JVDM", "JAV_GRANT-NOPE  QQQQ"},
                            {"Antenna Radome Type      : JVDM", "Antenna Radome Type      : QQQQ"}})
        for (std::size_t at; (at = log.find(from)) != std::string::npos;) log.replace(at, from.size(), to);
    // The replacing loop above ends because none of the new texts contains the text it replaces.
    const fs::path path = dir.Write("AAA600USA_20240418.log", log);
    const RunResult r = RunQelvan({"--json", "sitelog", "--igs", (ToolData() / "igs" / "rcvr_ant.tab").string(),
                             path.string()});
    EXPECT_EQ(r.status, 1) << r.err;
    const json doc = Document(r);
    const json& rx = doc["logs"][0]["receivers"][0];
    // A receiver without a match has a null "match" and its nearest names in "suggestions";
    // changing one letter must bring the true name out first.
    EXPECT_EQ(rx["match"], nullptr);
    ASSERT_FALSE(rx["suggestions"].empty());
    EXPECT_EQ(rx["suggestions"][0]["name"], "JAVAD TRE_3 DELTA");
    EXPECT_EQ(rx["standard"], false);
    const json& ant = doc["logs"][0]["antennas"][0];
    EXPECT_EQ(ant["standard"], false);
    EXPECT_EQ(ant["radome_standard"], false);
    // Both receiver blocks of the log bear the changed name, hence 2. The codes outside the IGS
    // table are 4: two receiver types, one antenna and one radome.
    EXPECT_EQ(doc["summary"]["not_found"], 2);
    EXPECT_EQ(doc["summary"]["not_standard"], 4);

    // Without the IGS table the catalogue alone decides, and a receiver it lacks still gives
    // status 1.
    const RunResult text = RunQelvan({"sitelog", path.string()});
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find("'JAVAD TRE_3 DELTX'"), std::string::npos);
    EXPECT_NE(text.out.find("not found; nearest: 164 'JAVAD TRE_3 DELTA'"), std::string::npos) << text.out;
}

// Each bad log has its message; the good one is still listed; the status is 2.
TEST(SiteLogCommand, BadLogs) {
    qeltest::TempDir dir;
    const fs::path notLog = dir.Write("notes.log", "shopping list\nmilk\n");
    std::string swapped = ReadAll(RealLog(kFyha));
    // find takes the first occurrence, the removal of 3.1, and not the same moment as the
    // installation of 3.2. 3.1 was installed in 2011, so a removal in 2010 comes before it. The
    // new date is as long as the old one.
    swapped.replace(swapped.find("2015-06-23T13:15Z"), 17, "2010-06-23T13:15Z");  // 3.1 removed before installed
    const fs::path broken = dir.Write("fyha_20170101.log", swapped);
    const std::string missing = (dir.path() / "nothere.log").string();
    // The good log stands second, between bad ones, so the run shows that a bad log stops neither
    // those before it nor those after it.
    const RunResult r = RunQelvan({"--json", "sitelog", notLog.string(), RealLog(kAaa6).string(), broken.string(), missing});
    EXPECT_EQ(r.status, 2);
    // Each message starts with the path as it was given, so a user with many logs can tell which
    // one is meant.
    for (const std::string& said : {notLog.string() + ": cannot be used as a site log: not an IGS site log",
                                    broken.string() + ": cannot be used as a site log: line 71: 3.1: removed",
                                    missing + ": cannot be used as a site log: no such file"})
        EXPECT_NE(r.err.find(said), std::string::npos) << said << "\n" << r.err;
    const json doc = Document(r);
    // Even the file that does not exist has its entry, which keeps the index in "logs" equal to
    // the place among the arguments.
    ASSERT_EQ(doc["logs"].size(), 4u);
    EXPECT_TRUE(doc["logs"][1]["usable"]);
    EXPECT_EQ(doc["logs"][1]["receivers"].size(), 2u);
    EXPECT_FALSE(doc["logs"][0]["usable"]);
    EXPECT_EQ(doc["logs"][0]["findings"][0]["severity"], "error");
    // The text file, the log with the swapped dates and the missing file; AAA6 is the only usable
    // one.
    EXPECT_EQ(doc["summary"]["unusable"], 3);
}

// The AAA6 log with its nth "from" replaced by "to".
std::string ChangedAaa6(const std::string& from, const std::string& to, int nth = 1) {
    std::string log = ReadAll(RealLog(kAaa6));
    std::size_t at = std::string::npos;
    for (int k = 0; k < nth; ++k) at = log.find(from, at == std::string::npos ? 0 : at + 1);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? log : log.replace(at, from.size(), to);
}

// The kinds keep the order of the findings and their repeats, so comparing the list checks the
// count of each kind too.
std::vector<std::string> Kinds(const json& log) {
    std::vector<std::string> kinds;
    for (const json& f : log["findings"]) kinds.push_back(f["kind"]);
    return kinds;
}

// --strict runs the rules and counts warnings as errors; without it the
// rules are not run, and the reader's warnings leave the status alone.
TEST(SiteLogCommand, StrictRulesAndExitStatuses) {
    qeltest::TempDir dir;
    const std::string igs = (ToolData() / "igs" / "rcvr_ant.tab").string();
    // plain and strict are the exit statuses expected without and with --strict, and strictKinds
    // is the full list of findings under --strict. An elevation cutoff of 10, for example, gives 0
    // plain and 1 strict, while a malformed date gives 2 both times, with no finding of the rules
    // added to the reader's own.
    const struct {
        const char* what;
        std::string log;
        std::vector<std::string> extra;
        int plain, strict;
        std::vector<std::string> strictKinds;
    } cases[] = {
        {"a log that passes", ReadAll(RealLog(kAaa6)), {"--igs", igs}, 0, 0, {}},
        {"a warning of the rules", ChangedAaa6("Elevation Cutoff Setting : \n", "Elevation Cutoff Setting : 10\n"), {}, 0, 1,
         {"elevation-cutoff"}},
        {"an error of the rules", ChangedAaa6("4.3.00", "4.3.00-build"), {}, 0, 1, {"firmware-length"}},
        {"a name the IGS table writes otherwise", ChangedAaa6("JAVAD TRE_3 DELTA", "JAVAD TRE_3 Delta"), {"--igs", igs}, 0, 1,
         {"receiver-type"}},
        {"the reader's warnings and the rules' errors", ReadAll(RealLog(kFyha)), {}, 0, 1,
         {"station-id", "station-id", "satellite-system", "satellite-system", "satellite-system", "satellite-system"}},
        {"a log that cannot be used", ChangedAaa6("2023-11-06T00:00Z", "2023-11-06 00:00"), {}, 2, 2, {"date-format"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file, so the station read from the name does not vary
        // between cases.
        const std::string path = dir.Write("aaa6_20240418.log", c.log).string();
        std::vector<std::string> args = {"--json", "sitelog", path};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        // The plain run comes first because the same list then gets --strict at its end; this also
        // shows that the option may follow the path.
        EXPECT_EQ(RunQelvan(args).status, c.plain);
        args.push_back("--strict");
        const RunResult r = RunQelvan(args);
        EXPECT_EQ(r.status, c.strict) << r.out << r.err;
        // The document must be whole even at status 1 or 2, as the findings are read from it.
        const json doc = Document(r);
        EXPECT_EQ(Kinds(doc["logs"][0]), c.strictKinds);
    }
    const RunResult r = RunQelvan({"--json", "sitelog", "--strict", RealLog(kFyha).string()});
    // The first two findings are of the station id, so index 2 is the first one of the satellite
    // system. ordered_json keeps the keys as the tool wrote them, where plain json would sort them
    // by name, so the dump below checks their order as well.
    const nlohmann::ordered_json first = nlohmann::ordered_json::parse(r.out)["logs"][0]["findings"][2];
    EXPECT_EQ(first.dump(), R"({"kind":"satellite-system","severity":"error","line":66,"message":"3.1: Satellite )"
                            R"(System 'GPS+GLONASS': 'GLONASS' is not one of GPS, GLO, GAL, BDS, QZSS, SBAS, IRNSS, )"
                            R"(joined by '+'"})");
    // The text form gives the same finding as one line, with its kind in brackets at the end.
    const RunResult text = RunQelvan({"sitelog", "--strict", RealLog(kFyha).string()});
    EXPECT_NE(text.out.find("  error: line 66: 3.1: Satellite System 'GPS+GLONASS': 'GLONASS' is not one of GPS, GLO, "
                            "GAL, BDS, QZSS, SBAS, IRNSS, joined by '+' [satellite-system]\n"),
              std::string::npos)
        << text.out;
    // These are the six findings of the FYHA case above: four errors of the satellite system and
    // two warnings of the station id. Both sorts are counted apart, although --strict lets a
    // warning raise the status too.
    EXPECT_NE(text.out.find(", 4 errors, 2 warnings\n"), std::string::npos) << text.out;
}

// Each antenna block's calibration: exact, radome NONE (a warning), none (an
// error); a blank radome is looked up as NONE and said so.
TEST(SiteLogCommand, Calibrations) {
    qeltest::TempDir dir;
    // Each antenna has just one radome here, so the logs meet three outcomes: JVDM is calibrated,
    // LEIT is not but NONE is, and a blank radome on JAV_GRANT-G3T finds neither itself nor NONE.
    const std::string atx = dir.Write("igs20.atx", qeltest::AtxFile({{"LEIAR25.R4", "NONE", "", ""},
                                                                     {"JAV_GRANT-G3T", "JVDM", "", ""}}))
                                .string();
    const std::string blank =
        dir.Write("aaa6_20240418.log", ChangedAaa6("Antenna Radome Type      : JVDM", "Antenna Radome Type      : "))
            .string();
    {
        // The field of its own was emptied above; this removes the radome from the end of the
        // antenna type as well, and writes the result over the same file, so the path in blank
        // stays valid. With one of them left, the radome would not be blank throughout.
        std::string log = ReadAll(blank);
        log.replace(log.find("JAV_GRANT-G3T   JVDM"), 20, "JAV_GRANT-G3T");
        dir.Write("aaa6_20240418.log", log);
    }
    // The fallback to NONE is only a warning, so it gives 0 plain and 1 with --strict. A missing
    // calibration is an error and gives 1 both ways. radome is the one looked up, which for the
    // blank field is NONE.
    const struct {
        std::string log;
        int plain, strict;
        const char* calibration;
        const char* radome;
        std::string text;
    } cases[] = {
        {RealLog(kAaa6).string(), 0, 0, "exact", "JVDM", "since 2023-04-03T00:00Z; ARP up 0 east 0 north 0 m; calibration exact\n"},
        {RealLog(kFyha).string(), 0, 1, "radome NONE", "LEIT",
         "  warning: line 118: 4.1: no calibration of 'LEIAR25.R4' with radome LEIT in the ANTEX: engines fall back to "
         "'LEIAR25.R4' with NONE, and heights may be off by centimetres [calibration]\n"},
        {blank, 1, 1, "none", "NONE",
         "calibration none (the blank radome read as NONE)\n  error: line 89: 4.1: no calibration of 'JAV_GRANT-G3T' "
         "with radome NONE in the ANTEX (the blank radome is read as NONE); it is calibrated with JVDM [calibration]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        // No --strict here: the calibrations are looked up whenever an ANTEX is given.
        const RunResult r = RunQelvan({"--json", "sitelog", "--atx", atx, c.log});
        EXPECT_EQ(r.status, c.plain) << r.err;
        const json doc = Document(r);
        EXPECT_EQ(doc["antex"]["type_means"], 2);
        // The first antenna block is 4.1 in each of the three logs, the block that the expected
        // texts name.
        const json antenna = doc["logs"][0]["antennas"][0];
        EXPECT_EQ(antenna["calibration"], c.calibration);
        EXPECT_EQ(antenna["calibration_radome"], c.radome);
        EXPECT_EQ(RunQelvan({"sitelog", "--atx", atx, "--strict", c.log}).status, c.strict);
        const RunResult text = RunQelvan({"sitelog", "--atx", atx, c.log});
        EXPECT_NE(text.out.find(c.text), std::string::npos) << text.out;
    }
    // An ANTEX that cannot be read ends the run before any log is listed: status 2, the reason on
    // stderr and nothing on stdout.
    const RunResult bad = RunQelvan({"sitelog", "--atx", (dir.path() / "none.atx").string(), RealLog(kAaa6).string()});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("qelvan: --atx "), std::string::npos) << bad.err;
    EXPECT_EQ(bad.out, "");
}

#ifndef _WIN32
// A FIFO named like a log is not opened, which would wait for a writer for
// ever: it is an error that names it, alone and in a folder of logs.
TEST(SiteLogCommand, AFifoIsNoLog) {
    qeltest::TempDir dir;
    fs::create_directory(dir.path() / "logs");
    const fs::path fifo = dir.path() / "logs" / "fyha_20170101.log";
    // Nobody ever opens the FIFO for writing, so a tool that opened it for reading in the usual
    // blocking way would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string obs = dir.Write("fyha0010.17o", Header(Equipment{})).string();
    const std::string catalogue = (ToolData() / "igs-catalogue").string();
    const std::string said = fifo.string() + ": cannot be used as a site log: not a regular file";
    // The global --dir and its value come first in both lists, so args[2] is the subcommand, which
    // the checks below rely on. RunQelvan cannot be used, as it waits for the end without a limit.
    const std::vector<std::vector<std::string>> runs = {
        {"--dir", catalogue, "sitelog", fifo.string()},
        {"--dir", catalogue, "rinex", "--sitelogs", (dir.path() / "logs").string(), obs},
    };
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(args[2]);
        const fs::path out = dir.path() / "out.txt", err = dir.path() / "err.txt";
        const pid_t pid = qeltool::StartTool(args, out, err);
        ASSERT_GT(pid, 0);
        int wait = 0;
        // The limit is generous because it only matters when the tool hangs: a normal run leaves
        // the loop within milliseconds of its end. steady_clock is not moved by changes of the
        // system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        pid_t ended = 0;
        // With WNOHANG, waitpid returns 0 while the process runs and its id once it has ended.
        // That call also reaps it, so it must not be waited for again.
        while ((ended = waitpid(pid, &wait, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // A hung tool is killed and then reaped before the test gives up, so that neither a
        // running process nor a zombie outlives it.
        if (ended == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &wait, 0);
            FAIL() << "the tool waits on the FIFO";
        }
        ASSERT_TRUE(WIFEXITED(wait));
        // Only sitelog's status is checked: there the FIFO is the sole input, while for rinex it
        // is one bad log in a folder.
        if (args[2] == "sitelog") {
            EXPECT_EQ(WEXITSTATUS(wait), 2);
        }
        // Read only after the process has ended, when its messages are complete.
        const std::string errText = qeltool::ReadOutput(err);
        EXPECT_NE(errText.find(said), std::string::npos) << errText;
    }
}
#endif

// ---- rinex --sitelogs -------------------------------------------------------------

struct EpochCase {
    // One header and what the comparison with the FYHA log must say of it. A header can fail to
    // agree without any difference, when no block is in force; the note then gives the reason.
    std::string name;
    Equipment header;
    bool agrees;
    std::string receiverBlock, antennaBlock;  // "" for null
    std::vector<std::string> differences;
    std::string note;  // a part of it; "" for none
};

// Against the real log of FYHA: receivers 3.1-3.4 back to back, antennas
// 4.1 (to 2014-11-24T13:05Z) and 4.2 (from 13:30Z) with a gap between.
TEST(RinexSiteLogs, EpochsAndFields) {
    // Both helpers return a changed copy of the defaults and can be nested: at(when, with(change))
    // sets the epoch on a header that change has already altered.
    auto at = [](const std::string& when, Equipment e = {}) {
        e.firstObs = when;
        return e;
    };
    auto with = [](auto change) {
        Equipment e;
        change(e);
        return e;
    };
    // A block holds from its installation up to, but not including, its removal. 2015-06-23
    // 13:14:59 is still 3.1 and 13:15:00 is 3.2; an antenna removed at 13:05 is no longer in force
    // at 13:05:00. The epoch cases also set the firmware of the receiver block then in force, so
    // that only the time decides; the later cases change one field each at the default epoch.
    const std::vector<EpochCase> cases = {
        {"inside", Equipment{}, true, "3.4", "4.2", {}, ""},
        {"install edge", at("2015 6 23 13 15 0", with([](Equipment& e) { e.recVersion = "3.11"; })), true,
         "3.2", "4.2", {}, ""},
        {"just before the edge", at("2015 6 23 13 14 59", with([](Equipment& e) { e.recVersion = "2.00"; })),
         true, "3.1", "4.2", {}, ""},
        {"in the antenna gap", at("2014 11 24 13 10 0", with([](Equipment& e) { e.recVersion = "2.00"; })),
         false, "3.1", "", {}, "no antenna block in force at 2014-11-24T13:10:00Z"},
        {"at a removal", at("2014 11 24 13 5 0", with([](Equipment& e) { e.recVersion = "2.00"; })), false,
         "3.1", "", {}, "no antenna block in force"},
        {"at the next installation", at("2014 11 24 13 30 0", with([](Equipment& e) { e.recVersion = "2.00"; })),
         true, "3.1", "4.2", {}, ""},
        {"before the blocks", at("2011 12 20 9 17 0"), false, "", "", {}, "before the first installation"},
        {"no first epoch", at(""), false, "", "", {}, "the header has no TIME OF FIRST OBS"},
        {"type in another case", with([](Equipment& e) { e.recType = "leica gr25"; }), true, "3.4", "4.2", {}, ""},
        {"receiver type", with([](Equipment& e) { e.recType = "LEICA GS25"; }), false, "3.4", "4.2",
         {"receiver type"}, ""},
        {"receiver number", with([](Equipment& e) { e.recNumber = "1830136"; }), false, "3.4", "4.2",
         {"receiver number"}, ""},
        {"receiver version", with([](Equipment& e) { e.recVersion = "4.02"; }), false, "3.4", "4.2",
         {"receiver version"}, ""},
        {"antenna type", with([](Equipment& e) { e.antType = "LEIAR25.R3"; }), false, "3.4", "4.2",
         {"antenna type"}, ""},
        {"antenna radome", with([](Equipment& e) { e.radome = "NONE"; }), false, "3.4", "4.2",
         {"antenna radome"}, ""},
        {"antenna number", with([](Equipment& e) { e.antNumber = "10351007"; }), false, "3.4", "4.2",
         {"antenna number"}, ""},
    };
    qeltest::TempDir dir;
    std::vector<std::string> args = {"--json", "rinex", "--sitelogs", (ToolData() / "sitelogs").string()};
    // The names run from case10 to case24. Starting at 10 keeps the number at two digits, and the
    // results are found again by the same sum.
    for (std::size_t i = 0; i < cases.size(); ++i)
        args.push_back(dir.Write("case" + std::to_string(10 + i) + ".17o", Header(cases[i].header)).string());
    const RunResult r = RunQelvan(args);
    // One disagreeing header is enough for status 1; the agreeing ones do not offset it.
    EXPECT_EQ(r.status, 1) << r.err;
    const json doc = Document(r);
    std::map<std::string, json> files = ByName(doc);
    int agree = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const EpochCase& c = cases[i];
        SCOPED_TRACE(c.name);
        // ASSERT on the next line stops before the fields are read when the file has no comparison
        // at all.
        const json& s = files["case" + std::to_string(10 + i) + ".17o"]["sitelog"];
        ASSERT_TRUE(s.is_object()) << r.out;
        EXPECT_EQ(s["station"], "FYHA");
        EXPECT_EQ(s["agrees"], c.agrees);
        agree += c.agrees;
        // A null block stands for "none in force" and is compared as "".
        EXPECT_EQ(s["receiver_block"].is_null() ? "" : s["receiver_block"]["block"].get<std::string>(),
                  c.receiverBlock);
        EXPECT_EQ(s["antenna_block"].is_null() ? "" : s["antenna_block"]["block"].get<std::string>(),
                  c.antennaBlock);
        EXPECT_EQ(Fields(s), c.differences);
        // The key must be absent when there is nothing to say, not present with an empty text.
        if (c.note.empty())
            EXPECT_FALSE(s.contains("note")) << s.dump();
        else
            EXPECT_NE(s.value("note", "").find(c.note), std::string::npos) << s.dump();
    }
    // Five of the fifteen cases agree, so the summary must say 5 and 10: a file without a block in
    // force counts as disagreeing, not as one without a log.
    EXPECT_EQ(doc["summary"]["sitelog"], (json{{"agree", agree},
                                               {"disagree", static_cast<int>(cases.size()) - agree},
                                               {"no_sitelog", 0}}));
    // Both values of a difference, as written.
    const json& version = files["case21.17o"]["sitelog"]["differences"][0];
    EXPECT_EQ(version["header"], "4.02");
    EXPECT_EQ(version["sitelog"], "4.02/6.522");
}

// Files whose station has no log, a blank marker, a log named otherwise
// than its station and bad logs in the folder: each said, the rest checked.
TEST(RinexSiteLogs, FolderOfLogs) {
    // Two folders keep the observation files out of the log folder, which the tool goes through as
    // a whole.
    qeltest::TempDir logs, obs;
    logs.Write("site_a.log", ReadAll(RealLog(kAaa6)));  // AAA6 by its content
    logs.Write(kFyha, ReadAll(RealLog(kFyha)));
    // The length is given because the text is meant as bytes: two control characters and " binary"
    // make 9.
    logs.Write("junk.log", std::string("\x01\x02 binary", 9));
    std::string broken = ReadAll(RealLog(kFyha));
    // The 44 characters are the label with its date, cut back to the label alone. A block without
    // an installation date makes the log unusable.
    broken.replace(broken.find("Date Installed           : 2011-12-20T09:18Z"), 44, "Date Installed           :");
    // The added first line gives the copy its own station id. The tool can then tie the unusable
    // log to BRKN, where it would otherwise be a second log of FYHA.
    logs.Write("brkn_20200101.log", "     Four Character ID        : BRKN\n" + broken);
    logs.Write("readme.txt", "not a log, not read\n");

    Equipment aaa6;
    // With a blank marker the station has to come from the observation file's name, aaa60010.24o.
    aaa6.marker = "";
    aaa6.recNumber = "JV1234AB5678";
    aaa6.recType = "JAVAD TRE_3 DELTA";
    aaa6.recVersion = "4.5.00";
    aaa6.antNumber = "ANT-987654321";
    aaa6.antType = "JAV_GRANT-G3T";
    aaa6.radome = "JVDM";
    aaa6.firstObs = "2024 1 1 0 0 0";
    Equipment hubu;
    hubu.marker = "HUBU";
    Equipment brkn;
    // A 9-character marker, which has to lead to the 4-character station BRKN.
    brkn.marker = "BRKN00DEU";
    const std::vector<std::string> files = {obs.Write("aaa60010.24o", Header(aaa6)).string(),
                                            obs.Write("hubu0010.17o", Header(hubu)).string(),
                                            obs.Write("brkn0010.17o", Header(brkn)).string()};
    std::vector<std::string> args = {"--json", "rinex", "--sitelogs", logs.path().string()};
    args.insert(args.end(), files.begin(), files.end());
    const RunResult r = RunQelvan(args);
    EXPECT_EQ(r.status, 1);
    // Bad logs in the folder are reported even though no observation file belongs to the junk one.
    EXPECT_NE(r.err.find("junk.log: cannot be used as a site log: not an IGS site log"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("brkn_20200101.log: cannot be used as a site log: line"), std::string::npos) << r.err;
    const json doc = Document(r);
    std::map<std::string, json> byName = ByName(doc);
    EXPECT_EQ(byName["aaa60010.24o"]["sitelog"]["agrees"], true) << byName["aaa60010.24o"].dump();
    EXPECT_EQ(byName["aaa60010.24o"]["sitelog"]["station"], "AAA6");
    // No log for the station is a key with null, which differs from a missing key; operator[] on
    // the map's json would not show that difference, so contains is asked first.
    EXPECT_TRUE(byName["hubu0010.17o"].contains("sitelog"));
    EXPECT_EQ(byName["hubu0010.17o"]["sitelog"], nullptr);
    // A station whose only log is unusable disagrees, with a note, and is not counted as having no
    // log. That gives one of each in the summary: AAA6 agrees, BRKN disagrees, HUBU has none.
    EXPECT_EQ(byName["brkn0010.17o"]["sitelog"]["agrees"], false);
    EXPECT_NE(byName["brkn0010.17o"]["sitelog"]["note"].get<std::string>().find("cannot be used"),
              std::string::npos);
    EXPECT_EQ(doc["summary"]["sitelog"], (json{{"agree", 1}, {"disagree", 1}, {"no_sitelog", 1}}));

    // The first argument is --json; without it the same run gives the text form.
    args.erase(args.begin());
    const RunResult text = RunQelvan(args);
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find("site_a.log (AAA6): agrees (3.2, 4.1)\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("site log: none for station 'HUBU' in "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("site logs: 1 agree, 1 disagree, 1 without a log\n"), std::string::npos) << text.out;

    // Only agreeing files: the status of the receivers alone.
    const RunResult good = RunQelvan({"rinex", "--sitelogs", logs.path().string(), files[0]});
    // The bad logs are still in the folder, but they do not touch the status of a file whose own
    // log agrees.
    EXPECT_EQ(good.status, 0) << good.out << good.err;
}

// The logs of the folder are held to the rules (with the IGS table and the
// ANTEX given), said as warnings; the status is the comparison's.
TEST(RinexSiteLogs, LogsHeldToTheRulesAsWarnings) {
    qeltest::TempDir logs, obs;
    logs.Write(kFyha, ReadAll(RealLog(kFyha)));
    // Only the NONE calibration exists, so LEIT falls back for the logs' antennas and for the
    // header's antenna alike.
    const std::string atx = obs.Write("igs20.atx", qeltest::AtxFile({{"LEIAR25.R4", "NONE", "", ""}})).string();
    const std::string file = obs.Write("fyha0930.17o", Header(Equipment{})).string();
    const RunResult r = RunQelvan({"rinex", "--sitelogs", logs.path().string(), "--atx", atx, "--igs",
                                   (ToolData() / "igs" / "rcvr_ant.tab").string(), file});
    // The log breaks several rules and the calibration is a fallback, yet the status is 0 because
    // the header agrees with the log.
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string log = (logs.path() / kFyha).string();
    // The satellite system finding, an error under "sitelog --strict", is only a warning here.
    // These lines go to stderr and name the log, not the observation file.
    for (const std::string& said :
         {"qelvan: warning: " + log + ": line 19: Four Character ID 'FHAggggg' is not a station id [station-id]\n",
          "qelvan: warning: " + log + ": line 66: 3.1: Satellite System 'GPS+GLONASS': 'GLONASS' is not one of",
          "qelvan: warning: " + log + ": line 133: 4.2: no calibration of 'LEIAR25.R4' with radome LEIT in the ANTEX: "
                                      "engines fall back"})
        EXPECT_NE(r.err.find(said), std::string::npos) << said << "\n" << r.err;
    EXPECT_NE(r.out.find("(FYHA): agrees (3.4, 4.2)\n"), std::string::npos) << r.out;
    // The header's own antenna is looked up too, and its result stands on stdout with the file.
    EXPECT_NE(r.out.find("    warning: calibration radome NONE: no calibration of 'LEIAR25.R4' with radome LEIT"),
              std::string::npos)
        << r.out;
}

// A header's antenna and radome in the ANTEX: each outcome in the file's
// antenna object and its lines, and the summary; one without a calibration
// makes the status 1.
TEST(RinexAntex, EachOutcome) {
    qeltest::TempDir dir;
    // The ANTEX is given compressed, so the run also shows that the tool unpacks it. The lambda
    // lets the check of Compress stand inside the expression that writes the file.
    const std::string atx = dir.Write("igs20.atx.gz", [] {
        std::string gz, error;
        EXPECT_TRUE(qelvan::Compress(qeltest::AtxFile(qeltest::AtxCalibrations()), {qelvan::Compression::kGzip, -1}, &gz,
                                     &error));
        return gz;
    }()).string();
    // One file for each outcome. calibration is json so that null can stand for a header that
    // names no antenna, for which no line is expected either.
    const struct {
        const char* name;
        const char* antenna;
        const char* radome;
        json calibration;
        const char* line;  // "" for none
    } cases[] = {
        {"exac0010.17o", "LEIAR25.R4", "LEIT", "exact", "    calibration exact\n"},
        {"blnk0010.17o", "LEIAR25.R4", "", "exact", "    calibration exact: the blank radome is read as NONE\n"},
        {"fall0010.17o", "TRM57971.00", "SCIS", "radome NONE",
         "    warning: calibration radome NONE: no calibration of 'TRM57971.00' with radome SCIS in the ANTEX: engines "
         "fall back to 'TRM57971.00' with NONE, and heights may be off by centimetres\n"},
        {"none0010.17o", "JAVRINGANT_DM", "NONE", "none",
         "    error: calibration none: no calibration of 'JAVRINGANT_DM' with radome NONE in the ANTEX; it is calibrated "
         "with SCIS\n"},
        {"noan0010.17o", "", "", nullptr, ""},
    };
    // The files follow in the order of the cases, and later runs pick some of them by index, so a
    // new case must not shift those places unnoticed.
    std::vector<std::string> args = {"rinex", "--atx", atx};
    for (const auto& c : cases) {
        Equipment e;
        e.antType = c.antenna;
        e.radome = c.radome;
        args.push_back(dir.Write(c.name, Header(e)).string());
    }
    const RunResult text = RunQelvan(args);
    // The one error is enough for status 1; the fallback to NONE would not be.
    EXPECT_EQ(text.status, 1) << text.err;
    for (const auto& c : cases)
        if (*c.line) {
            EXPECT_NE(text.out.find(c.line), std::string::npos) << c.line << "\n" << text.out;
        }
    // The header without an antenna is in none of the three counts: four files of the five are
    // counted, the blank radome as exact.
    EXPECT_NE(text.out.find("; calibrations: 2 exact, 1 radome NONE, 1 none\n"), std::string::npos) << text.out;
    // What the ANTEX holds, individual calibrations and satellites counted apart.
    EXPECT_NE(text.out.find("\nANTEX " + atx + ": 4 type-mean calibrations of receiver antennas (1 individual ones, not "
                                                "used; 1 satellite antennas)\n"),
              std::string::npos)
        << text.out;

    // The added option moves every index up by one: args[4] is now the exact case, the last one
    // has no antenna and the one before it has no calibration.
    args.insert(args.begin(), "--json");
    const RunResult r = RunQelvan(args);
    EXPECT_EQ(r.status, 1);
    const json doc = Document(r);
    std::map<std::string, json> files = ByName(doc);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A header without an antenna has no antenna object at all, so there is nothing more to
        // compare.
        if (c.calibration.is_null()) {
            EXPECT_FALSE(files[c.name].contains("antenna"));
            continue;
        }
        const json& antenna = files[c.name]["antenna"];
        EXPECT_EQ(antenna["type"], c.antenna);
        EXPECT_EQ(antenna["calibration"], c.calibration);
    }
    // The radome looked up is reported, not the blank one in the header.
    EXPECT_EQ(files["blnk0010.17o"]["antenna"]["calibration_radome"], "NONE");
    EXPECT_EQ(doc["summary"]["calibration"], (json{{"exact", 2}, {"radome_none", 1}, {"none", 1}}));
    EXPECT_EQ(doc["antex"], (json{{"path", atx}, {"type_means", 4}, {"individual", 1}, {"satellites", 1}}));

    // With --igs the calibration joins the codes' check; one exact pair: status 0.
    const RunResult igs = RunQelvan({"--json", "rinex", "--atx", atx, "--igs", (ToolData() / "igs" / "rcvr_ant.tab").string(),
                                     args[4]});
    // The run holds only the exact file, so nothing is left that could raise the status.
    EXPECT_EQ(igs.status, 0) << igs.err;
    const json antenna = Document(igs)["files"][0]["antenna"];
    EXPECT_EQ(antenna["standard"], true);
    EXPECT_EQ(antenna["calibration"], "exact");

    // --fix names the file on its calibration line.
    const RunResult fix = RunQelvan({"rinex", "--atx", atx, "--fix", "--output", (dir.path() / "out").string(), args.back(),
                                     args[args.size() - 2]});
    // The file without a calibration is named second on purpose: the path on the line must be its
    // own and not that of the file before it.
    EXPECT_NE(fix.out.find(args[args.size() - 2] + ": error: calibration none: "), std::string::npos) << fix.out;
}

TEST(RinexSiteLogs, FolderThatIsNot) {
    qeltest::TempDir dir;
    const fs::path file = dir.Write("x.17o", Header(Equipment{}));
    // A path that does not exist and a path to a regular file both have to be refused. The file
    // itself is a valid header, so only the folder can be the cause.
    for (const std::string& folder : {(dir.path() / "none").string(), file.string()}) {
        const RunResult r = RunQelvan({"rinex", "--sitelogs", folder, file.string()});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("qelvan: --sitelogs " + folder + ": "), std::string::npos) << r.err;
        // The run ends before any observation file is listed, so stdout stays empty.
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// A file named twice with --fix --in-place is read again the second time,
// after its mend, and checked against its log as it reads then.
TEST(RinexSiteLogs, FileMendedInPlaceIsCheckedAsReadAgain) {
    Equipment e;
    // Code, blank and radome are 15 characters and fit the 16 columns of the type, so nothing is
    // cut and the 4 radome columns stay blank.
    e.antType = "LEIAR25.R4 LEIT";  // the radome one blank after the code: --igs moves it
    e.radome = "";
    qeltest::TempDir dir;
    const std::string path = dir.Write("fyha0930.17o", Header(e)).string();
    // The table lets --fix split the antenna field, and --in-place writes the result back to the
    // same path, which the second argument then reads.
    const RunResult r = RunQelvan({"--json", "rinex", "--igs", (ToolData() / "igs" / "rcvr_ant.tab").string(),
                                   "--sitelogs", (ToolData() / "sitelogs").string(), "--fix", "--in-place", path,
                                   path});
    const json doc = Document(r);
    ASSERT_EQ(doc.value("files", json::array()).size(), 2u) << r.out << r.err;
    const json& before = doc["files"][0]["sitelog"];
    const json& after = doc["files"][1]["sitelog"];
    // The first entry is judged on the header as read, before the mend: the type holds the radome
    // too and the radome is blank, so both fields differ.
    EXPECT_EQ(before["agrees"], false) << before.dump();
    EXPECT_EQ(Fields(before), (std::vector<std::string>{"antenna type", "antenna radome"})) << before.dump();
    EXPECT_EQ(after["agrees"], true) << after.dump();
    // The same path counts twice, once for each reading.
    EXPECT_EQ(doc["summary"]["sitelog"], (json{{"agree", 1}, {"disagree", 1}, {"no_sitelog", 0}}));
}

}  // namespace

// ---- GeodesyML and 9-character stations ------------------------------------------------

namespace {

fs::path GeodesyMl(const std::string& name) { return ToolData() / "geodesyml" / name; }

// The same station's GeodesyML and text logs give the same blocks, each
// receiver resolved alike; a build without GeodesyML says so and lists the
// text log all the same.
TEST(SiteLogCommand, GeodesyMl) {
    // The GeodesyML log goes first and the text log second, the order in which they are taken from
    // "logs" below.
    const std::string xml = GeodesyMl("yar3_20140709.xml").string(), log = GeodesyMl("yar3_20140709.log").string();
    const RunResult r = RunQelvan({"--json", "sitelog", xml, log});
    const json doc = Document(r);
    ASSERT_EQ(doc["logs"].size(), 2u);
    const json &fromXml = doc["logs"][0], &fromText = doc["logs"][1];
    EXPECT_TRUE(fromText["usable"]);
    // Whether the form is read is fixed when the library is built, so the test asks it and then
    // checks one of two outcomes. Without the reader the XML file is an unusable log with status
    // 2, and the text log beside it stays usable.
    if (!qelvan::sitelog::ReadsGeodesyMl()) {
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(xml + ": cannot be used as a site log: a GeodesyML site log, which the Windows build "
                                   "of qelvan does not read"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(fromXml["usable"]);
        return;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    // These values are compared as whole JSON trees, so every block and date must match, as well
    // as the findings. The path and the 9-character id are not in the list.
    for (const char* key : {"station", "domes", "prepared", "receivers", "antennas", "findings"})
        EXPECT_EQ(fromXml[key], fromText[key]) << key;
    EXPECT_EQ(fromXml["nine_character_id"], "YAR300AUS");
    // Index 9 is the tenth receiver, block 3.10, the last of the 10 that the text run counts.
    EXPECT_EQ(fromXml["receivers"][9]["match"]["name"], "LEICA GRX1200GGPRO");
    EXPECT_EQ(fromXml["antennas"][0]["up"], 0.0035);

    const RunResult text = RunQelvan({"sitelog", xml});
    EXPECT_EQ(text.status, 0) << text.err;
    for (const char* said : {"yar3_20140709.xml: station YAR3 (YAR300AUS, DOMES 50107M008, prepared 2014-07-09), "
                             "10 receiver blocks, 2 antenna blocks\n",
                             "  4.1  antenna 'LEIAT504', radome 'NONE', serial '103320', from 2007-06-01T00:00Z to "
                             "2008-12-04T23:59Z; ARP up 0.0035 east 0 north 0 m\n"})
        EXPECT_NE(text.out.find(said), std::string::npos) << said << "\n" << text.out;
}

// A folder of both forms: each station's newest log, GeodesyML where the
// build reads it.
TEST(RinexSiteLogs, GeodesyMlFolder) {
    // The values are those of blocks 3.15 and 4.10 of the station's log, in force at the start of
    // 2022.
    Equipment brux;
    brux.marker = "BRUX00BEL";
    brux.recNumber = "3057609";
    brux.recType = "SEPT POLARX5TR";
    brux.recVersion = "5.4.0";
    brux.antNumber = "00464";
    brux.antType = "JAVRINGANT_DM";
    brux.radome = "SCIS";
    brux.firstObs = "2022 1 1 0 0 0";
    Equipment yar3;
    yar3.marker = "YAR3";
    yar3.recNumber = "355805";
    yar3.recType = "LEICA GRX1200GGPRO";
    yar3.recVersion = "8.71/3.822";
    yar3.antNumber = "08360001";
    yar3.antType = "LEIAR25";
    yar3.radome = "NONE";
    yar3.firstObs = "2014 8 1 0 0 0";
    qeltest::TempDir obs;
    // The whole folder is given, so the tool has to choose the log of each station by itself.
    const RunResult r = RunQelvan({"--json", "rinex", "--sitelogs", (ToolData() / "geodesyml").string(),
                                   obs.Write("brux0010.22o", Header(brux)).string(),
                                   obs.Write("yar32130.14o", Header(yar3)).string()});
    const json doc = Document(r);
    std::map<std::string, json> files = ByName(doc);
    const json &b = files["brux0010.22o"]["sitelog"], &y = files["yar32130.14o"]["sitelog"];
    // Without the reader BRUX, whose log exists only as XML, has none and gives null, while YAR3
    // falls back to its text log and still agrees.
    if (!qelvan::sitelog::ReadsGeodesyMl()) {
        EXPECT_NE(r.err.find("BRUX00BEL.xml: cannot be used as a site log: a GeodesyML site log"), std::string::npos)
            << r.err;
        EXPECT_EQ(b, nullptr);
        EXPECT_EQ(fs::path(y["path"].get<std::string>()).filename(), "yar3_20140709.log");
        EXPECT_EQ(y["agrees"], true) << y.dump();
        return;
    }
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(fs::path(b["path"].get<std::string>()).filename(), "BRUX00BEL.xml");
    EXPECT_EQ(b["agrees"], true) << b.dump();
    // Block numbers are strings: as numbers, 4.10 and 4.1 would be the same.
    EXPECT_EQ(b["receiver_block"]["block"], "3.15");
    EXPECT_EQ(b["antenna_block"]["block"], "4.10");
    // Three logs of YAR3 prepared the same day: the last by name.
    EXPECT_EQ(fs::path(y["path"].get<std::string>()).filename(), "yar3_20140709.xml");
    EXPECT_EQ(y["agrees"], true) << y.dump();
}

// Two stations sharing a 4-character id: a file is matched by its
// 9-character id, or to neither when it has none or one of no log; a
// 9-character id in no log of a station alone is matched by the
// 4-character id and warned of.
TEST(RinexSiteLogs, NineCharacterStations) {
    qeltest::TempDir logs, obs;
    const std::string aaa6 = ReadAll(RealLog(kAaa6));
    logs.Write(kAaa6, aaa6);  // AAA600USA by its file name
    std::string other = aaa6;
    // Both texts are labels with an id; the first, 31 characters long, gives way to a 9-character
    // one. The file name second_site.log names no station, so the content alone makes this
    // AAA601USA.
    other.replace(other.find("Four Character ID        : AAA6"), 31, "Nine Character ID        : AAA601USA");
    // The second station gets another receiver number. A file matched to the wrong log would then
    // show a difference instead of agreeing by chance.
    for (std::size_t at; (at = other.find("JV1234AB5678")) != std::string::npos;)
        other.replace(at, 12, "JV0000000001");
    logs.Write("second_site.log", other);
    logs.Write(kFyha, ReadAll(RealLog(kFyha)));

    Equipment e;
    e.recNumber = "JV1234AB5678";
    e.recType = "JAVAD TRE_3 DELTA";
    e.recVersion = "4.5.00";
    e.antNumber = "ANT-987654321";
    e.antType = "JAV_GRANT-G3T";
    e.radome = "JVDM";
    e.firstObs = "2024 1 1 0 0 0";
    // Works on a copy of e, so no header carries over the marker or the number of the one before.
    // The default number is that of AAA600USA's log.
    auto marked = [&](const std::string& marker, const std::string& number = "JV1234AB5678") {
        Equipment m = e;
        m.marker = marker;
        m.recNumber = number;
        return Header(m);
    };
    Equipment fyha;
    fyha.marker = "FYHA00DNK";
    std::vector<std::string> args = {"rinex", "--sitelogs", logs.path().string()};
    // The files are, in order: two matched by a 9-character marker, one with a blank marker whose
    // long file name gives the id, one with only the 4-character id, one with an id of neither
    // station, and FYHA with an id that no log has.
    for (const auto& [name, header] : std::vector<std::pair<std::string, std::string>>{
             {"first.24o", marked("AAA600USA")},
             {"second.24o", marked("AAA601USA", "JV0000000001")},
             {"AAA601USA_R_20240010000_01D_30S_MO.rnx", marked("", "JV0000000001")},
             {"four.24o", marked("AAA6")},
             {"unknown.24o", marked("AAA602USA")},
             {"fyha0010.17o", Header(fyha)}})
        args.push_back(obs.Write(name, header).string());
    args.insert(args.begin(), "--json");
    const RunResult r = RunQelvan(args);
    // Files matched to no log do not count as disagreeing, so the status stays 0.
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    std::map<std::string, json> files = ByName(Document(r));
    // A file left unmatched between two stations has an object with a null path, and one without
    // any log has null. Both give "none" here, and the loop below tells them apart by reading the
    // object.
    auto logOf = [&](const std::string& file) {
        const json& s = files[file]["sitelog"];
        return s.is_object() && s["path"].is_string() ? fs::path(s["path"].get<std::string>()).filename().string()
                                                       : std::string("none");
    };
    EXPECT_EQ(logOf("first.24o"), kAaa6);
    EXPECT_EQ(logOf("second.24o"), "second_site.log");
    EXPECT_EQ(logOf("AAA601USA_R_20240010000_01D_30S_MO.rnx"), "second_site.log");
    for (const char* file : {"first.24o", "second.24o", "AAA601USA_R_20240010000_01D_30S_MO.rnx"}) {
        EXPECT_EQ(files[file]["sitelog"]["agrees"], true) << file << files[file].dump();
        // A match by the 9-character id is certain, so it carries no warning, unlike the FYHA
        // file's match below.
        EXPECT_FALSE(files[file]["sitelog"].contains("warning")) << file;
    }
    for (const char* file : {"four.24o", "unknown.24o"}) {
        SCOPED_TRACE(file);
        const json& s = files[file]["sitelog"];
        EXPECT_EQ(logOf(file), "none");
        EXPECT_EQ(s["agrees"], false);
        // Both stations' logs are offered as candidates, so the user can see what the file might
        // belong to.
        ASSERT_EQ(s["candidates"].size(), 2u) << s.dump();
        EXPECT_NE(s["note"].get<std::string>().find("the site logs of AAA6 are of 2 stations (AAA600USA, AAA601USA)"),
                  std::string::npos)
            << s.dump();
    }
    // FYHA has a single station in the folder, so its 4-character id is enough, and the wrong
    // longer id only brings a warning.
    EXPECT_EQ(logOf("fyha0010.17o"), kFyha);
    EXPECT_EQ(files["fyha0010.17o"]["sitelog"]["agrees"], true);
    EXPECT_EQ(files["fyha0010.17o"]["sitelog"]["warning"],
              "the file's 9-character id FYHA00DNK is in no site log; its log is chosen by the 4-character id FYHA");
    // Three files of AAA6 and the one of FYHA agree. The two unmatched ones say "agrees": false in
    // their own entries, but the summary counts them as having no log.
    EXPECT_EQ(Document(r)["summary"]["sitelog"], (json{{"agree", 4}, {"disagree", 0}, {"no_sitelog", 2}}));

    args.erase(args.begin());
    const RunResult text = RunQelvan(args);
    // The first two texts share their start and differ in the reason: a file with no 9-character
    // id, and one whose id is neither of the two.
    for (const std::string& said :
         {std::string("    site log: none: the site logs of AAA6 are of 2 stations (AAA600USA, AAA601USA) and the "
                      "file has no 9-character id: matched to none ("),
          std::string("and the file's 9-character id AAA602USA is none of them: matched to none ("),
          std::string("    site log: warning: the file's 9-character id FYHA00DNK is in no site log; its log is "
                      "chosen by the 4-character id FYHA\n")})
        EXPECT_NE(text.out.find(said), std::string::npos) << said << "\n" << text.out;
}

}  // namespace
