// Each kind of site-log finding, the reader's and the data centre's rules',
// made by changing one field of a shipped real log.
#include "runner.h"
#include "sitelog/load.h"
#include "sitelog/sitelog.h"
#include "sitelog/validate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace sl = qelvan::sitelog;

// Binary mode keeps the log's line ends as stored, so offsets found in the text match the bytes
// the parser gets. If the file cannot be opened the result is an empty string, and the check of
// the unchanged log below then stops the test.
std::string ReadData(const std::string& name) {
    std::ifstream in(qeltool::ProgramFolder() / "tool-data" / "sitelogs" / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One edit of the base log and the findings it must cause. Offsets are relative to the edited
// line, so an expectation survives lines being added higher up in the data file.
struct Change {
    const char* what;
    std::string from;  // its nth occurrence (from 1) is replaced
    int nth;
    std::string to;
    // "kind severity @offset": the line relative to the changed one, or
    // "@-" for a finding of no single line.
    std::vector<std::string> expected;
};

// The findings of the changed log: the reader's, and the rules' on a
// usable log.
std::vector<std::string> Found(const std::string& bytes, int changedLine, const sl::Standards& standards) {
    // The path stays the same for each variant and its file name begins with the station's id, so
    // a log whose id field was spoiled still gets a station and stays usable.
    const sl::SiteLog log = sl::ParseSiteLog(bytes, "logs/AAA600USA_20240418.log");
    std::vector<sl::Finding> all = log.findings;
    if (log.Usable()) {
        // The rules run on a usable log only; for an unusable one the list holds just what the
        // reader said.
        const std::vector<sl::Finding> rules = sl::Validate(log, standards);
        all.insert(all.end(), rules.begin(), rules.end());
    }
    // Findings without a line carry 0 and sort to the front, which is why "@-" stands before "@0"
    // in the expectations. The stable sort keeps the reader's findings ahead of the rules' on the
    // same line.
    std::stable_sort(all.begin(), all.end(), [](const sl::Finding& a, const sl::Finding& b) { return a.line < b.line; });
    std::vector<std::string> found;
    for (const sl::Finding& f : all)
        found.push_back(f.kind + (f.error ? " error @" : " warning @") +
                        (f.line == 0 ? "-" : std::to_string(f.line - changedLine)));
    return found;
}

TEST(SiteLogRules, EachKindFromOneChangedField) {
    const std::string base = ReadData("AAA600USA_20240418.log");
    const std::set<std::string> receivers = {"JAVAD TRE_3 DELTA"}, antennas = {"JAV_GRANT-G3T"},
                                radomes = {"JVDM", "NONE"};
    // The standards hold the addresses of the three sets, so the sets must live as long as this
    // object is used.
    const sl::Standards standards{&receivers, &antennas, &radomes};
    // The unchanged log must give no finding at all; otherwise a finding in the table below could
    // not be put down to its one change.
    ASSERT_EQ(Found(base, 0, standards), std::vector<std::string>{});

    const std::string receiver = "3.1  Receiver Type            : JAVAD TRE_3 DELTA";
    // The antenna text is 13 characters of code, 3 blanks up to column 16 and 4 of radome, 20 in
    // all. The date stands twice in the log: first as the removal of receiver 3.1, then as the
    // installation of 3.2, so nth picks the block.
    const std::string antenna = "JAV_GRANT-G3T   JVDM", removed = "2023-11-06T00:00Z";
    // The values sit on the limits: "JV1234AB5678" has 12 characters, so adding 9 gives a serial
    // of 21 and adding 8 the allowed 20. Offsets other than 0 show that a finding can belong to
    // another line than the edited one: 7 leads from Antenna Type down to Antenna Radome Type, -5
    // from Date Installed up to the start of its block. The binary case gives its length, 9,
    // because the string would otherwise end at the zero byte.
    const std::vector<Change> changes = {
        {"a receiver type not written as the IGS table", receiver, 1, "3.1  Receiver Type            : JAVAD TRE_3 Delta",
         {"receiver-type error @0"}},
        {"an antenna code not in the table", antenna, 1, "JAV_GRANT-G5T   JVDM", {"antenna-type error @0"}},
        {"a radome code not in the table", antenna, 1, "JAV_GRANT-G3T   JVXX",
         {"radome error @0", "radome-mismatch warning @7"}},
        {"no radome in columns 17-20", antenna, 1, "JAV_GRANT-G3T", {"radome error @0", "radome-mismatch error @7"}},
        {"Antenna Radome Type another radome", "Antenna Radome Type      : JVDM", 1, "Antenna Radome Type      : NONE",
         {"radome-mismatch warning @0"}},
        {"a receiver serial of 21", "JV1234AB5678", 1, "JV1234AB5678-ABCDEFGH", {"serial-length error @0"}},
        {"a serial of 20 is allowed", "JV1234AB5678", 1, "JV1234AB5678-ABCDEFG", {}},
        {"an antenna serial of 21", "ANT-987654321", 1, "ANT-987654321-ABCDEFG", {"serial-length error @0"}},
        {"a firmware of 12", "4.3.00", 1, "4.3.00-build", {"firmware-length error @0"}},
        {"a system outside the list", "GPS+GLO+GAL+BDS", 1, "GPS+GLONASS+GAL", {"satellite-system error @0"}},
        {"an empty system between two", "GPS+GLO+GAL+BDS", 2, "GPS++GAL", {"satellite-system error @0"}},
        {"every system of the list", "GPS+GLO+GAL+BDS", 1, "GPS+GLO+GAL+BDS+QZSS+SBAS+IRNSS", {}},
        {"a cutoff that is no number", "Elevation Cutoff Setting : \n", 1, "Elevation Cutoff Setting : low\n",
         {"elevation-cutoff error @0"}},
        {"a cutoff above 5", "Elevation Cutoff Setting : \n", 1, "Elevation Cutoff Setting : 10 deg\n",
         {"elevation-cutoff warning @0"}},
        {"a cutoff of 5", "Elevation Cutoff Setting : \n", 2, "Elevation Cutoff Setting : 5\n", {}},
        {"a date in lower-case letters", removed, 1, "2023-11-06t00:00z", {"date-format error @0"}},
        {"a date that does not read", removed, 1, "2023-11-06 00:00", {"date-format error @0"}},
        {"removed before installed", removed, 1, "2023-04-02T00:00Z", {"date-order error @0"}},
        {"removed after the next is installed", removed, 1, "2023-12-01T00:00Z", {"date-order warning @4"}},
        {"installed before the block before it", removed, 2, "2023-04-01T00:00Z", {"date-order error @-5"}},
        {"removed when installed", removed, 1, "2023-04-03T00:00Z", {"zero-length warning @0"}},
        {"no installation date", "Date Installed           : 2023-04-03T00:00Z", 2,
         "Date Installed           : (CCYY-MM-DDThh:mmZ)", {"date-missing error @0"}},
        {"a block number twice", "3.2  Receiver Type", 1, "3.1  Receiver Type", {"duplicate-block warning @0"}},
        {"a block without its type", "3.2  Receiver Type            : JAVAD TRE_3 DELTA", 1, "3.2  Receiver Type            : ",
         {"missing-type warning @0"}},
        {"an id field that holds no id", "Four Character ID        : AAA6", 1, "Four Character ID        : AA-6",
         {"station-id warning @-", "station-id warning @0"}},
        {"a section without its heading", "4.   GNSS Antenna Information", 1, "Four GNSS Antenna Information",
         {"missing-section error @-"}},
        {"a section without blocks", "4.1  Antenna Type             : JAV_GRANT-G3T   JVDM", 1, "",
         {"empty-section warning @-"}},
        {"an eccentricity that does not read", "Marker->ARP Up Ecc. (m)  : 0.0000", 1, "Marker->ARP Up Ecc. (m)  : 0,0",
         {"eccentricity warning @0"}},
        {"a Date Prepared that does not read", "Date Prepared            : 2024-04-18", 1,
         "Date Prepared            : 18.04.2024", {"date-format warning @0"}},
        {"binary data", "Frogtown", 1, std::string("Frog\0town", 9), {"not-a-site-log error @-"}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        std::size_t at = std::string::npos;
        // The first search starts at 0 and a later one a character past the hit before it, so nth
        // = 2 finds the second occurrence.
        for (int k = 0; k < c.nth; ++k) at = base.find(c.from, at == std::string::npos ? 0 : at + 1);
        // An edit whose text is no longer in the data file must stop here, before its position is
        // used to cut the log.
        ASSERT_NE(at, std::string::npos);
        const std::string bytes = base.substr(0, at) + c.to + base.substr(at + c.from.size());
        // Lines count from 1: the line ends before the edit plus one. The base log serves as well
        // as the changed one, as both are the same up to this position.
        const int line = 1 + static_cast<int>(std::count(base.begin(), base.begin() + static_cast<long>(at), '\n'));
        EXPECT_EQ(Found(bytes, line, standards), c.expected);
    }
    // Without the IGS table the names are not checked.
    EXPECT_EQ(Found(base.substr(0, base.find(antenna)) + "NOT_A_CODE      JVXX" + base.substr(base.find(antenna) + 20),
                    0, {}),
              (std::vector<std::string>{"radome-mismatch warning @96"}));
    // A file that cannot be read comes back as a log with a finding, not as an exception.
    EXPECT_EQ(sl::LoadSiteLog("no-such.log").findings.at(0).kind, "unreadable");
}

TEST(SiteLogRules, TheKindIsInTextAndJson) {
    // The fields are, in order, the error flag, the line, the message and the kind.
    const sl::Finding f{true, 66, "3.1: Satellite System 'GPS+GLONASS': ...", "satellite-system"};
    EXPECT_EQ(sl::FindingWithKind(f), "line 66: 3.1: Satellite System 'GPS+GLONASS': ... [satellite-system]");
    EXPECT_EQ(sl::ToJson(f).dump(),
              R"({"kind":"satellite-system","severity":"error","line":66,"message":"3.1: Satellite System 'GPS+GLONASS': ..."})");
}

}  // namespace
