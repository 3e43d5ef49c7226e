// "qelvan rinex --fix --sitelogs": the header fields written from the real
// log of FYHA (and --set) into headers of every form and line end, the
// fields table on the shipped real headers, the file's span, and the
// report of each file.
#include "rinex/compression.h"
#include "rinex/header_fields.h"
#include "rinex/rinex_header.h"
#include "rinex_fixture.h"
#include "runner.h"
#include "support/library.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using qeltool::RunResult;
using rinexfixture::Line;
using rinexfixture::Pad;

fs::path ToolData() { return qeltool::ProgramFolder() / "tool-data"; }

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

qelvan::RinexHeader Parse(const std::string& bytes) {
    std::string error;
    const auto source = qelvan::OpenDecoder(bytes, qelvan::Compression::kPlain, &error);
    return qelvan::ReadRinexHeader(*source);
}

// The header lines of FYHA's station as a file might hold them: its log's
// blocks 3.4 and 4.2 are in force from 2016-12-20T08:55Z on.
struct Fyha {
    bool compact = false;         // Hatanaka's form: the CRINEX lines first
    std::string markerNumber;     // "" leaves the line out
    std::string recNumber = "1830135", recType = "LEICA GR25", recVersion = "4.02/6.522";
    std::string antNumber = "10351006", antField = "LEIAR25.R4      LEIT";
    std::string delta = "        0.1663        0.0000        0.0000";  // "" leaves the line out
    std::string first = "  2017     4     3    15     0    0.0000000     GPS";
    std::string last;             // "" leaves TIME OF LAST OBS out
    std::vector<std::string> epochs = {"> 2017 04 03 15 00  0.0000000  0  1", "> 2017 04 03 15 00 30.0000000  0  1"};
    bool crlf = false;
};

std::string File(const Fyha& f) {
    std::string t;
    if (f.compact) {
        t += Line("3.0                 COMPACT RINEX FORMAT", "CRINEX VERS   / TYPE");
        t += Line("RNX2CRX ver.4.1.0                       03-Apr-23 15:59", "CRINEX PROG / DATE");
    }
    t += Line("     3.04           OBSERVATION DATA    M", "RINEX VERSION / TYPE");
    t += Line("FYHA", "MARKER NAME");
    if (!f.markerNumber.empty()) t += Line(f.markerNumber, "MARKER NUMBER");
    t += Line(Pad(f.recNumber, 20) + Pad(f.recType, 20) + f.recVersion, "REC # / TYPE / VERS");
    t += Line(Pad(f.antNumber, 20) + f.antField, "ANT # / TYPE");
    if (!f.delta.empty()) t += Line(f.delta, "ANTENNA: DELTA H/E/N");
    t += Line(f.first, "TIME OF FIRST OBS");
    if (!f.last.empty()) t += Line(f.last, "TIME OF LAST OBS");
    t += Line("", "END OF HEADER");
    for (const std::string& e : f.epochs) t += e + "\nG01  20000000.123 7   \n";
    if (!f.crlf) return t;
    std::string crlf;
    for (char c : t) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

// The lines of text, each with its line end.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t b = 0; b < text.size();) {
        std::size_t e = text.find('\n', b);
        e = e == std::string::npos ? text.size() : e + 1;
        lines.push_back(text.substr(b, e - b));
        b = e;
    }
    return lines;
}

struct Columns {
    int line;      // of before
    int from, to;  // 1-based, inclusive
};

// after is before with bytes changed only in the columns given, and a line
// added after each line of addedAfter with the line end of the line before;
// returns the lines added.
std::vector<std::string> ExpectOnlyColumns(const std::string& before, const std::string& after,
                                           const std::vector<Columns>& allowed, const std::set<int>& addedAfter) {
    const std::vector<std::string> b = Lines(before), a = Lines(after);
    std::vector<std::string> added;
    std::size_t j = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        if (j >= a.size()) {
            ADD_FAILURE() << "the mended text ends before line " << number;
            return added;
        }
        const std::string& x = b[i];
        const std::string& y = a[j++];
        EXPECT_EQ(x.size(), y.size()) << "line " << number;
        for (std::size_t c = 0; c < std::min(x.size(), y.size()); ++c) {
            if (x[c] == y[c]) continue;
            bool inside = false;
            for (const Columns& al : allowed)
                inside |= al.line == number && static_cast<int>(c) + 1 >= al.from && static_cast<int>(c) + 1 <= al.to;
            EXPECT_TRUE(inside) << "line " << number << ", column " << c + 1 << " changed";
        }
        if (addedAfter.count(number)) {
            if (j >= a.size()) {
                ADD_FAILURE() << "no line added after line " << number;
                return added;
            }
            const std::string& line = a[j++];
            const std::string end = x.size() > 1 && x[x.size() - 2] == '\r' ? "\r\n" : "\n";
            EXPECT_EQ(line.substr(line.size() - std::min(line.size(), end.size())), end) << "line added after " << number;
            EXPECT_EQ(line.size(), 80 + end.size());
            added.push_back(line.substr(0, line.size() - end.size()));
        }
    }
    EXPECT_EQ(j, a.size()) << "lines after the input's last";
    return added;
}

RunResult Qelvan(std::vector<std::string> args) {
    args.insert(args.begin(), {"--dir", (ToolData() / "igs-catalogue").string()});
    return qeltool::RunTool(args);
}

json Document(const RunResult& r) {
    try {
        return json::parse(r.out);
    } catch (const json::exception& e) {
        ADD_FAILURE() << e.what() << "\nout: " << r.out << "\nerr: " << r.err;
        return json::object();
    }
}

std::string Logs() { return (ToolData() / "sitelogs").string(); }

// ---- The table on real header shapes ---------------------------------------------

// Every field written into each shipped real header: only its columns
// change, a missing MARKER NUMBER or ANTENNA: DELTA H/E/N line is added in
// its place, and the header reads back with the values.
TEST(HeaderFields, RealHeadersTakeEveryFieldInItsColumnsOnly) {
    using qelvan::FieldId;
    const std::vector<std::pair<FieldId, std::string>> values = {
        {FieldId::kMarkerNumber, "10126M001"},       {FieldId::kReceiverNumber, "1830135"},
        {FieldId::kReceiverType, "LEICA GR25"},      {FieldId::kReceiverVersion, "4.02/6.522"},
        {FieldId::kAntennaNumber, "10351006"},       {FieldId::kAntennaType, "LEIAR25.R4"},
        {FieldId::kAntennaRadome, "LEIT"},           {FieldId::kAntennaDelta, "0.1663,0,-0.00005"}};
    std::vector<qelvan::FieldWrite> writes;
    for (const auto& [id, value] : values) {
        std::string error;
        std::optional<qelvan::FieldWrite> w = qelvan::WriteOf(qelvan::FieldOf(id), value, &error);
        ASSERT_TRUE(w) << error;
        writes.push_back(*w);
    }
    int files = 0;
    for (const auto& e : fs::directory_iterator(ToolData() / "rinex")) {
        SCOPED_TRACE(e.path().filename().string());
        ++files;
        const std::string before = Bytes(e.path()) + "> 2024 01 01 00 00  0.0000000  0  1\nG01  20000000.123 7\n";
        const qelvan::RinexHeader h = Parse(before);
        ASSERT_TRUE(h.ok) << h.error;
        const qelvan::FieldsResult r = qelvan::WriteFields(before, writes);
        ASSERT_TRUE(r.error.empty()) << r.error;
        // Line numbers of the input, and where lines are missing.
        std::map<std::string, int> at;
        int number = 0;
        for (const std::string& line : Lines(before)) {
            ++number;
            const std::string label(qelvan::HeaderLabel(qelvan::TrimRight(line.substr(0, line.find_first_of("\r\n")))));
            at.emplace(label, number);
            if (label == "END OF HEADER") break;
        }
        std::vector<Columns> allowed = {{at["REC # / TYPE / VERS"], 1, 60}, {at["ANT # / TYPE"], 1, 40}};
        std::set<int> addedAfter;
        for (const auto& [label, anchor] : {std::pair<std::string, std::string>{"MARKER NUMBER", "MARKER NAME"},
                                            {"ANTENNA: DELTA H/E/N", "ANT # / TYPE"}}) {
            if (at.count(label))
                allowed.push_back({at[label], 1, label == "MARKER NUMBER" ? 20 : 42});
            else
                addedAfter.insert(at[anchor]);
        }
        const std::vector<std::string> added = ExpectOnlyColumns(before, r.bytes, allowed, addedAfter);
        for (const std::string& line : added) EXPECT_EQ(line.find_first_not_of(' ', 60) , 60u) << line;
        const qelvan::RinexHeader back = Parse(r.bytes);
        ASSERT_TRUE(back.ok) << back.error;
        EXPECT_EQ(back.number, "1830135");
        EXPECT_EQ(back.type, "LEICA GR25");
        EXPECT_EQ(back.firmware, "4.02/6.522");
        EXPECT_EQ(back.antennaType, "LEIAR25.R4");
        EXPECT_EQ(back.antennaRadome, "LEIT");
        EXPECT_EQ(qelvan::ReadField(back.text, qelvan::FieldOf(FieldId::kMarkerNumber)).text, "10126M001");
        EXPECT_EQ(qelvan::ReadField(back.text, qelvan::FieldOf(FieldId::kAntennaDelta)).text,
                  "0.1663        0.0000       -0.0001");
        // Written twice, nothing changes.
        EXPECT_TRUE(qelvan::WriteFields(r.bytes, writes).edits.empty());
    }
    EXPECT_EQ(files, 5);
}

// Values that fit or not, --fields lists and --set values.
TEST(HeaderFields, ValuesListsAndSets) {
    using qelvan::FieldId;
    struct Fit {
        FieldId field;
        std::string value;
        std::string error;  // a part of it; "" when it fits
    };
    for (const Fit& c : std::vector<Fit>{
             {FieldId::kReceiverVersion, std::string(20, 'v'), ""},
             {FieldId::kReceiverVersion, std::string(21, 'v'), "receiver version '" + std::string(21, 'v') +
                                                                   "' is 21 characters, longer than its 20 columns (41-60 of REC # / TYPE / VERS)"},
             {FieldId::kAntennaRadome, "LEITX", "antenna radome 'LEITX' is 5 characters, longer than its 4 columns (37-40"},
             {FieldId::kAntennaDelta, "0.1 0.2 0.3", ""},
             {FieldId::kAntennaDelta, "0.1 0.2", "is not three numbers"},
             {FieldId::kAntennaDelta, "0.1 0.2 0.3 0.4", "is not three numbers"},
             {FieldId::kAntennaDelta, "1e12,0,0", "does not fit F14.4"},
         }) {
        SCOPED_TRACE(c.value);
        std::string error;
        const bool fits = qelvan::WriteOf(qelvan::FieldOf(c.field), c.value, &error).has_value();
        EXPECT_EQ(fits, c.error.empty());
        if (!c.error.empty()) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    struct List {
        std::string list;
        std::vector<FieldId> ids;  // empty: refused
    };
    for (const List& c : std::vector<List>{
             {"", {FieldId::kMarkerNumber, FieldId::kReceiverNumber, FieldId::kReceiverType, FieldId::kReceiverVersion,
                   FieldId::kAntennaNumber, FieldId::kAntennaType, FieldId::kAntennaRadome, FieldId::kAntennaDelta}},
             {"receiver", {FieldId::kReceiverNumber, FieldId::kReceiverType, FieldId::kReceiverVersion}},
             {"antenna-delta, marker", {FieldId::kMarkerNumber, FieldId::kAntennaDelta}},
             {"receiver,", {}},
             {"receivers", {}},
         }) {
        SCOPED_TRACE(c.list);
        std::string error;
        const auto ids = qelvan::ParseFieldList(c.list, &error);
        EXPECT_EQ(ids.value_or(std::vector<FieldId>{}), c.ids);
        if (c.ids.empty()) {
            EXPECT_NE(error.find("is not a field (they are marker, receiver, antenna, "), std::string::npos) << error;
        }
    }
    qelvan::FieldChoice choice;
    std::string error;
    EXPECT_TRUE(qelvan::ChooseFields("", {"receiver-number=X1", "antenna-delta=0,0,1"}, &choice, &error)) << error;
    ASSERT_EQ(choice.sets.size(), 2u);
    EXPECT_EQ(choice.sets[1].value, "        0.0000        0.0000        1.0000");
    for (const std::vector<std::string>& sets : std::vector<std::vector<std::string>>{
             {"receiver=X"}, {"receiver-number"}, {"receiver-number=1", "receiver-number=2"}, {"antenna-radome=ABCDE"}}) {
        SCOPED_TRACE(sets.front());
        EXPECT_FALSE(qelvan::ChooseFields("", sets, &choice, &error));
        EXPECT_EQ(error.rfind("--set", 0), 0u) << error;
    }
}

// ---- The mend from the log ---------------------------------------------------------

// A header that differs from FYHA's log in its receiver version, antenna
// number and eccentricity, and lacks MARKER NUMBER, in every form and with
// LF or CR LF: the mended file differs only in those columns and the line
// added, in its own form.
TEST(SiteLogMend, EveryFormChangesOnlyTheFieldsWritten) {
    using qelvan::Compression;
    struct Form {
        const char* suffix;
        qelvan::Form form;
    };
    const std::vector<Form> forms = {{"", {Compression::kPlain, -1}},      {".gz", {Compression::kGzip, -1}},
                                     {".Z", {Compression::kUnixCompress, -1}}, {".bz2", {Compression::kBzip2, -1}},
                                     {".zst", {Compression::kZstd, -1}}};
    qeltest::TempDir in, out;
    struct Made {
        std::string name, plain;
        bool compact;
    };
    std::vector<Made> made;
    for (const Form& form : forms) {
        if (!qelvan::CanRead(form.form.kind) || !qelvan::CanWrite(form.form.kind)) continue;
        for (const bool compact : {false, true})
            for (const bool crlf : {false, true}) {
                Fyha f;
                f.compact = compact;
                f.crlf = crlf;
                f.recVersion = "3.22/6.521";
                f.antNumber = "10351007";
                f.delta = "        0.1657        0.0000        0.0000";
                const std::string plain = File(f);
                std::string bytes, error;
                ASSERT_TRUE(qelvan::Compress(plain, form.form, &bytes, &error)) << error;
                const std::string name = std::string("fyha") + (crlf ? "c" : "l") + "930." +
                                         (compact ? "17d" : "17o") + form.suffix;
                in.Write(name, bytes);
                made.push_back({name, plain, compact});
            }
    }
    const RunResult r = Qelvan({"--json", "rinex", "--sitelogs", Logs(), "--fix", "--output", out.path().string(),
                             in.path().string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const json doc = Document(r);
    std::map<std::string, json> byName;
    for (const json& f : doc.value("files", json::array()))
        byName[fs::path(f["path"].get<std::string>()).filename().string()] = f;
    for (const Made& m : made) {
        SCOPED_TRACE(m.name);
        const json& f = byName[m.name];
        ASSERT_TRUE(f.is_object()) << r.out;
        std::vector<std::string> fields;
        for (const json& e : f["fixed"])
            for (const json& n : e["fields"]) fields.push_back(n);
        EXPECT_EQ(fields, (std::vector<std::string>{"marker number", "receiver version", "antenna number",
                                                    "antenna delta"}))
            << f.dump();
        EXPECT_EQ(f["fixed"][0], (json{{"line", "MARKER NUMBER"}, {"old", nullptr}, {"new", "10126M001"},
                                       {"fields", {"marker number"}}, {"added", true}}));
        EXPECT_EQ(f["sitelog"]["agrees"], true) << f["sitelog"].dump();
        const std::string written = Bytes(out.path() / m.name);
        EXPECT_EQ(qelvan::DetectForm(written).kind, qelvan::DetectForm(Bytes(in.path() / m.name)).kind);
        std::string back, error;
        ASSERT_TRUE(qelvan::Decompress(written, &back, &error)) << error;
        const int o = m.compact ? 2 : 0;  // the CRINEX lines
        const std::vector<std::string> added =
            ExpectOnlyColumns(m.plain, back, {{o + 3, 41, 60}, {o + 4, 1, 20}, {o + 5, 1, 42}}, {o + 2});
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0], Line("10126M001", "MARKER NUMBER").substr(0, 80));
    }
    EXPECT_EQ(doc["summary"]["sitelog"], (json{{"agree", made.size()}, {"disagree", 0}, {"no_sitelog", 0}}));
}

// The text report: one line a file with each change, a file that needs
// nothing named on its own line above its site-log line; a value that does
// not fit refuses the file and names the field; --fields limits what is
// written; --set writes into every file, and a bad one writes nothing.
TEST(SiteLogMend, TextRefusalsFieldsAndSets) {
    qeltest::TempDir in, out, logs;
    Fyha good;
    good.markerNumber = "10126M001";
    Fyha bad = good;
    bad.recNumber = "1830136";
    bad.recVersion = "4.01";
    const std::string goodPath = in.Write("fyha0010.17o", File(good)).string();
    const std::string badPath = in.Write("fyha0020.17o", File(bad)).string();
    Fyha unnumbered = good;
    unnumbered.markerNumber.clear();
    const std::string unnumberedPath = in.Write("fyha0030.17o", File(unnumbered)).string();

    const RunResult r = Qelvan({"rinex", "--sitelogs", Logs(), "--fix", "--output", out.path().string(), goodPath, badPath,
                                unnumberedPath});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string goodSays = goodPath + ": not changed\n    site log ";
    EXPECT_NE(r.out.find(goodSays), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(badPath + ": fixed REC # / TYPE / VERS '1830136' -> '1830135', REC # / TYPE / VERS '4.01' -> "
                                   "'4.02/6.522'; written to "),
              std::string::npos)
        << r.out;
    EXPECT_LT(r.out.find(goodSays), r.out.find(badPath + ": fixed"));
    EXPECT_NE(r.out.find(unnumberedPath + ": fixed MARKER NUMBER added '10126M001'; written to "), std::string::npos)
        << r.out;

    // --fields receiver-version: the serial stays, and the file disagrees as written.
    qeltest::TempDir out2;
    const RunResult limited = Qelvan({"--json", "rinex", "--sitelogs", Logs(), "--fix", "--fields", "receiver-version",
                                   "--output", out2.path().string(), badPath});
    EXPECT_EQ(limited.status, 1) << limited.out << limited.err;
    const json one = Document(limited)["files"][0];
    EXPECT_EQ(one["fixed"].size(), 1u) << one.dump();
    EXPECT_EQ(one["sitelog"]["differences"][0]["field"], "receiver number") << one.dump();
    EXPECT_EQ(Parse(Bytes(out2.path() / "fyha0020.17o")).number, "1830136");

    // A log whose firmware does not fit its 20 columns: not written, the field named.
    std::string log = Bytes(fs::path(Logs()) / "fyha_20161220.log");
    const std::string firmware = "Firmware Version         : 4.02/6.522";
    log.replace(log.find(firmware), firmware.size(), firmware + "/build-2016-12-20");
    logs.Write("fyha_20161220.log", log);
    qeltest::TempDir out3;
    const RunResult refused = Qelvan({"rinex", "--sitelogs", logs.path().string(), "--fix", "--output",
                                   out3.path().string(), badPath});
    EXPECT_EQ(refused.status, 2) << refused.out;
    EXPECT_NE(refused.out.find(badPath + ": not fixed: receiver version '4.02/6.522/build-2016-12-20' is 27 "
                                         "characters, longer than its 20 columns"),
              std::string::npos)
        << refused.out;
    EXPECT_FALSE(fs::exists(out3.path() / "fyha0020.17o"));

    // --set, with or without a log; a bad one refuses the run.
    qeltest::TempDir out4;
    const RunResult set = Qelvan({"--json", "rinex", "--fix", "--set", "antenna-number=NEW-1", "--set",
                               "marker-number=99999M999", "--output", out4.path().string(), goodPath});
    EXPECT_EQ(set.status, 0) << set.out << set.err;
    const qelvan::RinexHeader h = Parse(Bytes(out4.path() / "fyha0010.17o"));
    EXPECT_EQ(h.antennaNumber, "NEW-1");
    EXPECT_EQ(qelvan::ReadField(h.text, qelvan::FieldOf(qelvan::FieldId::kMarkerNumber)).text, "99999M999");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--set", "antenna-radome=TOOLONG"}, {"--set", "antenna=X"}, {"--fields", "receiver"}}) {
        SCOPED_TRACE(args[1]);
        qeltest::TempDir none;
        std::vector<std::string> all = {"rinex", "--fix", "--output", none.path().string()};
        all.insert(all.end(), args.begin(), args.end());
        all.push_back(goodPath);
        const RunResult no = Qelvan(all);
        EXPECT_EQ(no.status, 2);
        EXPECT_TRUE(fs::is_empty(none.path()));
    }
}

// A type that is a catalogue name with its version glued to it: the name
// written and the version moved to columns 41-60 when they are blank or
// hold it already; else the file is said and left.
TEST(SiteLogMend, VersionGluedToTheType) {
    struct Case {
        std::string type, firmware;
        std::string type2, firmware2;  // as written; "" when the file is not written
        std::string said;              // a part of its line
    };
    const std::vector<Case> cases = {
        {"TRIMBLE NETR9 5.45", "", "TRIMBLE NETR9", "5.45", "'TRIMBLE NETR9 5.45' -> 'TRIMBLE NETR9       5.45'"},
        {"TRIMBLE NETR9 5.45", "5.45", "TRIMBLE NETR9", "5.45", "'TRIMBLE NETR9 5.45' -> 'TRIMBLE NETR9'"},
        {"trimble netr9 v5.4.1", "", "TRIMBLE NETR9", "v5.4.1", "-> 'TRIMBLE NETR9       v5.4.1'"},
        {"TRIMBLE NETR9 5.45", "5.40", "", "",
         "receiver 'TRIMBLE NETR9 5.45' is 'TRIMBLE NETR9' with its version glued to it; not mended: the type ends "
         "in the version '5.45', but columns 41-60 hold '5.40'"},
        {"TRIMBLE NETR9 545", "", "", "", "receiver 'TRIMBLE NETR9 545' not found in the catalogue; its line stays"},
        {"TRIMBLE NETR9 5.", "", "", "", "not found in the catalogue; its line stays"},
        {"NOSUCH NETR9 5.45", "", "", "", "not found in the catalogue; its line stays"},
    };
    qeltest::TempDir in, out;
    std::vector<std::string> args = {"rinex", "--fix", "--output", out.path().string()};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Fyha f;
        f.recType = cases[i].type;
        f.recVersion = cases[i].firmware;
        args.push_back(in.Write("f" + std::to_string(i) + ".17o", File(f)).string());
    }
    const RunResult r = Qelvan(args);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.type + " / " + c.firmware);
        const std::string name = "f" + std::to_string(i) + ".17o";
        const std::size_t line = r.out.find((in.path() / name).string() + ": ");
        ASSERT_NE(line, std::string::npos) << r.out;
        EXPECT_NE(r.out.substr(line, r.out.find('\n', line) - line).find(c.said), std::string::npos) << r.out;
        EXPECT_EQ(fs::exists(out.path() / name), !c.type2.empty());
        if (c.type2.empty()) continue;
        const qelvan::RinexHeader h = Parse(Bytes(out.path() / name));
        EXPECT_EQ(h.type, c.type2);
        EXPECT_EQ(h.firmware, c.firmware2);
    }
}

// ---- The span -----------------------------------------------------------------------

// Against FYHA's receivers 3.3 (to 2016-12-20T08:55Z) and 3.4: the span's
// end from TIME OF LAST OBS, the last epoch record (read with --fix), the
// file name's period, or the first epoch alone; a change inside it is a
// disagreement and nothing is mended.
TEST(SiteLogMend, TheFileSpanDecidesTheBlocks) {
    struct Case {
        std::string name;
        std::string last;                 // TIME OF LAST OBS, "" for none
        std::vector<std::string> epochs;  // the records
        std::string lastFrom;             // "" for none
        bool changed;                     // the receiver changed inside the span
    };
    const std::string first = "  2016    12    20     0     0    0.0000000     GPS";
    const std::vector<std::string> morning = {"> 2016 12 20 00 00  0.0000000  0  1", "> 2016 12 20 08 00  0.0000000  0  1"};
    const std::vector<std::string> day = {"> 2016 12 20 00 00  0.0000000  0  1", "> 2016 12 20 23 59 30.0000000  0  1"};
    const std::vector<Case> cases = {
        {"fyha3550.16o", "  2016    12    20    23    59   30.0000000     GPS", morning, "TIME OF LAST OBS", true},
        {"fyha3551.16o", "  2016    12    20     8     0    0.0000000     GPS", day, "TIME OF LAST OBS", false},
        {"fyha3552.16o", "", day, "the last epoch record", true},
        {"fyha3553.16o", "", morning, "the last epoch record", false},
        {"FYHA00DNK_R_20163550000_01D_30S_MO.rnx", "", {}, "the period of the file's name", true},
        {"FYHA00DNK_R_20163550000_01H_30S_MO.rnx", "", {}, "the period of the file's name", false},
        {"fyha3554.16o", "", {}, "", false},
    };
    qeltest::TempDir in, out;
    std::vector<std::string> args = {"--json", "rinex", "--sitelogs", Logs(), "--fix", "--output", out.path().string()};
    for (const Case& c : cases) {
        Fyha f;
        f.markerNumber = "10126M001";
        f.recVersion = "3.22/6.521";  // 3.3's
        f.first = first;
        f.last = c.last;
        f.epochs = c.epochs;
        args.push_back(in.Write(c.name, File(f)).string());
    }
    const RunResult r = Qelvan(args);
    const json doc = Document(r);
    ASSERT_EQ(doc.value("files", json::array()).size(), cases.size()) << r.out << r.err;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const json& f = doc["files"][i];
        const json& s = f["sitelog"];
        EXPECT_EQ(s["span"]["last_from"], c.lastFrom.empty() ? json(nullptr) : json(c.lastFrom)) << s.dump();
        EXPECT_EQ(s["agrees"], !c.changed) << s.dump();
        EXPECT_TRUE(f["fixed"].empty()) << f.dump();  // 3.3's fields are the header's
        if (c.changed) {
            EXPECT_EQ(s.value("note", ""), "the receiver changed at 2016-12-20T08:55:00Z, inside the file");
        }
        if (c.lastFrom.empty()) {
            EXPECT_NE(s["span"].value("note", "").find("first epoch alone"), std::string::npos) << s.dump();
        }
    }
    // The scan alone reads no records: the file's end is its first epoch's.
    const RunResult scan = Qelvan({"--json", "rinex", "--sitelogs", Logs(), (in.path() / cases[2].name).string()});
    EXPECT_EQ(Document(scan)["files"][0]["sitelog"]["agrees"], true) << scan.out;
}

// Read whole, a header time that is not its record's is a warning with both.
TEST(SiteLogMend, HeaderTimesAgainstTheEpochRecords) {
    Fyha f;
    f.markerNumber = "10126M001";
    f.first = "  2095     4     3    15     0    0.0000000     GPS";
    f.last = "  2017     4     3    15     0   30.0000000     GPS";
    qeltest::TempDir in, out;
    const std::string path = in.Write("fyha0930.17o", File(f)).string();
    const RunResult r = Qelvan({"--json", "rinex", "--fix", "--output", out.path().string(), path});
    const json doc = Document(r);
    EXPECT_EQ(doc["files"][0]["warnings"],
              (json{"TIME OF FIRST OBS 2095-04-03T15:00:00Z is not the first epoch record's time, 2017-04-03T15:00:00Z"}))
        << r.out;
    f.first = "  2017     4     3    15     0    0.0000000     GPS";
    in.Write("fyha0930.17o", File(f));
    EXPECT_EQ(Document(Qelvan({"--json", "rinex", "--fix", "--output", out.path().string(), path}))["files"][0]["warnings"],
              json::array());
}

// ---- The report with --fix --sitelogs --------------------------------------------

// A glued radome mended by --igs is checked as written; the scan of the same
// file as read. Every file with a site-log line is named on the line above.
TEST(SiteLogMend, CheckedAsWrittenAndEveryFileNamed) {
    Fyha glued;
    glued.markerNumber = "10126M001";
    glued.antField = "LEIAR25.R4LEIT";
    Fyha fine;
    fine.markerNumber = "10126M001";
    qeltest::TempDir in, out;
    const std::string a = in.Write("fyha0010.17o", File(glued)).string();
    const std::string b = in.Write("fyha0020.17o", File(fine)).string();
    const std::string igs = (ToolData() / "igs" / "rcvr_ant.tab").string();
    const RunResult fixed = Qelvan({"rinex", "--igs", igs, "--sitelogs", Logs(), "--fix", "--output", out.path().string(), a, b});
    EXPECT_EQ(fixed.status, 0) << fixed.out << fixed.err;
    EXPECT_NE(fixed.out.find(a + ": fixed ANT # / TYPE 'LEIAR25.R4LEIT' -> 'LEIAR25.R4      LEIT'; written to "),
              std::string::npos)
        << fixed.out;
    EXPECT_EQ(fixed.out.find("header 'LEIAR25.R4LEIT'"), std::string::npos) << fixed.out;
    EXPECT_NE(fixed.out.find(b + ": not changed\n    site log "), std::string::npos) << fixed.out;
    // Each site-log line follows its own file's line.
    const std::vector<std::string> lines = Lines(fixed.out);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("    site log ", 0) == 0) {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(lines[i - 1].rfind(in.path().string(), 0), 0u) << fixed.out;
        }
    const RunResult scan = Qelvan({"rinex", "--sitelogs", Logs(), a});
    EXPECT_NE(scan.out.find("antenna type: header 'LEIAR25.R4LEIT'"), std::string::npos) << scan.out;
}

}  // namespace
