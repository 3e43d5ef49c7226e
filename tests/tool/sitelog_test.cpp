// IGS site logs: the reader on the shipped real logs and on fixtures for each
// quirk and each bad input, the choice of a station's log, the blocks in
// force at an epoch and the comparison with a header's equipment.
#include "runner.h"
#include "sitelog/sitelog.h"
#include "support/library.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace sl = qelvan::sitelog;

// ---- Fixtures -----------------------------------------------------------------

std::string ReadData(const std::string& name) {
    // Binary mode hands the parser the bytes as they are stored, line ends and non-ASCII letters
    // included. A file that does not open gives an empty string, which the parser reports as no
    // site log.
    std::ifstream in(qeltool::ProgramFolder() / "tool-data" / "sitelogs" / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "     Label                    : value", the log's 30-column label field.
std::string Field(const std::string& label, const std::string& value, const std::string& indent = "     ") {
    std::string head = indent + label;
    // The resize pads a short label and would cut a long one: indent and label together must stay
    // within 30 characters. "Elevation Cutoff Setting" takes 5 + 24 = 29 and just fits. With the
    // colon and blank added, the value begins in column 33.
    head.resize(30, ' ');
    return head + ": " + value + "\n";
}

// The block number takes the place of the indent, padded to the same 5 columns, so "3.1" and
// "3.11" leave the label in the same column. A number of 5 characters would leave no blank before
// the label.
std::string BlockStart(const std::string& block, const std::string& label, const std::string& value) {
    std::string id = block;
    id.resize(5, ' ');
    return Field(label, value, id);
}

// The date as the blank form shows it. In Date Removed it means still installed; in Date Installed
// it counts as no date and is an error. It must be defined above the constants built from it,
// since those are initialised in the order they stand here.
const std::string kOpen = "(CCYY-MM-DDThh:mmZ)";

// An "Antenna Type" value: the antenna code in columns 1-16, the radome in 17-20.
std::string Code(std::string antenna, const std::string& radome) {
    // Padding to 16 puts the radome in column 17 whatever the code's length: "ANTA" gets 12
    // blanks. A code of more than 16 characters would be cut.
    antenna.resize(16, ' ');
    return antenna + radome;
}

// Builds one complete receiver block, closed by an empty line so that blocks can be joined by
// simply adding the strings. Fields that no test varies are fixed here; values passed in are
// written unchanged, so that a test can hand over blanks, placeholders or dates that do not read.
std::string Receiver(const std::string& block, const std::string& type, const std::string& serial,
                     const std::string& firmware, const std::string& installed, const std::string& removed) {
    return BlockStart(block, "Receiver Type", type) + Field("Satellite System", "GPS") +
           Field("Serial Number", serial) + Field("Firmware Version", firmware) +
           Field("Elevation Cutoff Setting", "(deg)") + Field("Date Installed", installed) +
           Field("Date Removed", removed) + Field("Temperature Stabiliz.", "none") +
           Field("Additional Information", "(multiple lines)") + "\n";
}

// Here the type fills the whole Antenna Type value, so the caller decides with Code() whether
// columns 17-20 hold a radome; the radome argument goes to the separate field. That lets a test
// set the two to different values. There are no eccentricity lines, and their absence causes no
// finding.
std::string Antenna(const std::string& block, const std::string& type, const std::string& serial,
                    const std::string& radome, const std::string& installed, const std::string& removed) {
    return BlockStart(block, "Antenna Type", type) + Field("Serial Number", serial) +
           Field("Antenna Reference Point", "BPA") + Field("Antenna Radome Type", radome) +
           Field("Radome Serial Number", "") + Field("Date Installed", installed) +
           Field("Date Removed", removed) + Field("Additional Information", "(multiple lines)") + "\n";
}

// The unfilled sample block that ends a section of the form. Log() adds it after the real blocks,
// so each log built here also checks that "3.x" is not read as a receiver.
const std::string kReceiverTemplate =
    Receiver("3.x", "(A20, from rcvr_ant.tab; see instructions)",
             "(A20, but note the first A5 is used in SINEX)", "(A11)", kOpen, kOpen);
// The antenna counterpart, whose number "4.x" and bracketed hints must likewise not become a
// block.
const std::string kAntennaTemplate = Antenna("4.x", "(A20, from rcvr_ant.tab; see instructions)",
                                             "(A*, but note the first A5 is used in SINEX)",
                                             "(A4 from rcvr_ant.tab; see instructions)", kOpen, kOpen);

// A faultless receiver, still installed. Tests that vary antennas use it so that section 3 adds no
// finding of its own, and kOneAntenna does the same for section 4.
const std::string kOneReceiver =
    Receiver("3.1", "MAKERA MODEL12A", "RX-1", "1.0", "2020-01-01T00:00Z", kOpen);
const std::string kOneAntenna =
    Antenna("4.1", Code("ANTA", "NONE"), "AN-1", "NONE", "2020-01-01T00:00Z", kOpen);

// A site log with the given section 1 id lines and the blocks of sections
// 3 and 4; nullptr-like "-" leaves a section out.
std::string Log(const std::string& ids, const std::string& receivers, const std::string& antennas) {
    // The words "Site Information Form" are one of the marks by which the reader knows a site log;
    // its message for other files names them.
    std::string s = "     TEST Site Information Form (site log)\n     International GNSS Service\n\n";
    s += "0.   Form\n\n" + Field("Date Prepared", "2024-01-01") + "\n\n";
    // The ids go in as ready lines, so a test can give one, both or none. The DOMES line after
    // them is a placeholder and must not displace a number given among the ids.
    s += "1.   Site Identification of the GNSS Monument\n\n" + Field("Site Name", "Testville") + ids +
         Field("IERS DOMES Number", "(A9)") + "\n\n";
    // "-" drops the heading and the template too, which makes the log unusable. An empty string
    // keeps both, giving a section without blocks, which is a mere warning.
    if (receivers != "-") s += "3.   GNSS Receiver Information\n\n" + receivers + kReceiverTemplate + "\n";
    if (antennas != "-") s += "4.   GNSS Antenna Information\n\n" + antennas + kAntennaTemplate + "\n";
    // A section after the antennas, with a numbered block and a date of its own. It shows that
    // section 4 ends here: the placeholder block and its Date Measured must not reach the last
    // antenna.
    s += "5.   Surveyed Local Ties\n\n5.x  Tied Marker Name         :\n" + Field("Date Measured", kOpen);
    return s;
}

std::string Four(const std::string& id) { return Field("Four Character ID", id); }
std::string Nine(const std::string& id) { return Field("Nine Character ID", id); }

// value() throws for a date that does not exist, so a mistyped constant in a test fails at once
// instead of being compared as some other time.
sl::Seconds At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return sl::SecondsFromCivil(y, mo, d, h, mi, s).value();
}

// Gives one line per finding with its severity in front. Tests search this text for a part of a
// message and also print it when a check fails, so the reason a log was refused shows in the
// output.
std::string Messages(const sl::SiteLog& log) {
    std::string all;
    for (const sl::Finding& f : log.findings)
        all += std::string(f.error ? "error: " : "warning: ") + sl::FindingText(f) + "\n";
    return all;
}

// Counts errors when the flag is true and warnings when it is false; the comparison adds 1 or 0
// for each finding.
int Count(const sl::SiteLog& log, bool error) {
    int n = 0;
    for (const sl::Finding& f : log.findings) n += f.error == error;
    return n;
}

// An expected receiver as written in a table, with no removal date for one still installed. The
// dates are texts, because the reader keeps a date as the log writes it.
struct R {
    std::string block, type, serial, firmware, installed;
    std::optional<std::string> removed;
};
// The radome comes before the serial here, while Antenna() takes the serial first. Both are
// strings, so a mix-up compiles and shows only as a failed row.
struct A {
    std::string block, type, radome, serial, installed;
    std::optional<std::string> removed;
};

// A block as one row of texts, an open installation as "open".
std::string Removed(const std::optional<sl::Date>& d) { return d ? d->text : "open"; }
// The pair of overloads brings a parsed date and an expected one to the same text, so that an open
// installation compares equal on both sides.
std::string Removed(const std::optional<std::string>& d) { return d.value_or("open"); }
// Parsed and expected blocks are turned into the same list of strings, so a mismatch prints both
// whole rows. The order of columns must stay the same as in the overload for R.
std::vector<std::string> Row(const sl::ReceiverBlock& b) {
    return {b.block, b.type, b.serial, b.firmware, b.installed.text, Removed(b.removed)};
}
std::vector<std::string> Row(const R& b) {
    return {b.block, b.type, b.serial, b.firmware, b.installed, Removed(b.removed)};
}
// The eccentricities are left out of the row; they are checked in a test of their own. The columns
// must match the overload for A.
std::vector<std::string> Row(const sl::AntennaBlock& b) {
    return {b.block, b.type, b.radome, b.serial, b.installed.text, Removed(b.removed)};
}
std::vector<std::string> Row(const A& b) {
    return {b.block, b.type, b.radome, b.serial, b.installed, Removed(b.removed)};
}

// Works for receivers and antennas alike, as overload resolution picks the Row() that fits each
// side.
template <class Block, class Expected>
void ExpectRows(const std::vector<Block>& got, const std::vector<Expected>& want) {
    // Comparing the sizes first keeps the loop within both lists. A failure here leaves only this
    // function, so the caller still goes on to compare the other kind of block.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(Row(got[i]), Row(want[i]));
}

void ExpectBlocks(const sl::SiteLog& log, const std::vector<R>& receivers, const std::vector<A>& antennas) {
    // The findings are attached to each failure below, since a block that is missing is often
    // explained by one of them.
    SCOPED_TRACE(Messages(log));
    ExpectRows(log.receivers, receivers);
    ExpectRows(log.antennas, antennas);
}

// ---- The real logs ----------------------------------------------------------------

TEST(SiteLogRead, RealLogs) {
    {
        // The path has a folder in front, so the station can only come out right if the file name
        // alone is looked at.
        const sl::SiteLog log = sl::ParseSiteLog(ReadData("fyha_20161220.log"), "logs/fyha_20161220.log");
        EXPECT_TRUE(log.Usable()) << Messages(log);
        // The id field holds junk: the station comes from the file name, and both are said.
        EXPECT_EQ(log.station, "FYHA");
        const std::string said = Messages(log);
        // The message carries the number of the line in the log, counted from 1, so that the field
        // can be found in the file.
        EXPECT_NE(said.find("line 19: Four Character ID 'FHAggggg' is not a station id"), std::string::npos)
            << said;
        EXPECT_NE(said.find("taken from the file name"), std::string::npos) << said;
        // The spoiled id is a warning only, because the file name could stand in for it.
        EXPECT_EQ(Count(log, true), 0);
        // The four receiver blocks are one unit, serial 1830135, with new firmware each time: a
        // change of firmware starts a block. Between the antennas lies a gap of 25 minutes, from
        // 13:05 to 13:30, which is read without complaint.
        ExpectBlocks(
            log,
            {{"3.1", "LEICA GR25", "1830135", "2.00", "2011-12-20T09:18Z", "2015-06-23T13:15Z"},
             {"3.2", "LEICA GR25", "1830135", "3.11", "2015-06-23T13:15Z", "2016-04-04T17:19Z"},
             {"3.3", "LEICA GR25", "1830135", "3.22/6.521", "2016-04-04T17:19Z", "2016-12-20T08:55Z"},
             {"3.4", "LEICA GR25", "1830135", "4.02/6.522", "2016-12-20T08:55Z", std::nullopt}},
            {{"4.1", "LEIAR25.R4", "LEIT", "10351006", "2011-12-20T09:18Z", "2014-11-24T13:05Z"},
             {"4.2", "LEIAR25.R4", "LEIT", "10351006", "2014-11-24T13:30Z", std::nullopt}});
    }
    {
        const sl::SiteLog log =
            sl::ParseSiteLog(ReadData("AAA600USA_20240418.log"), "AAA600USA_20240418.log");
        // A log in good order must give no finding, warnings included; the name here has a
        // nine-character id, of which the station is the first four.
        EXPECT_TRUE(log.findings.empty()) << Messages(log);
        EXPECT_EQ(log.station, "AAA6");
        ExpectBlocks(
            log,
            {{"3.1", "JAVAD TRE_3 DELTA", "JV1234AB5678", "4.3.00", "2023-04-03T00:00Z", "2023-11-06T00:00Z"},
             {"3.2", "JAVAD TRE_3 DELTA", "JV1234AB5678", "4.5.00", "2023-11-06T00:00Z", std::nullopt}},
            {{"4.1", "JAV_GRANT-G3T", "JVDM", "ANT-987654321", "2023-04-03T00:00Z", std::nullopt}});
    }
}

// ---- The station ----------------------------------------------------------------

TEST(SiteLogRead, Station) {
    // Each case sets the id lines and the path and tells which of the two the station is taken
    // from.
    struct Case {
        const char* name;
        std::string ids;
        std::string path;
        std::string station;                // empty: an error
        std::vector<const char*> findings;  // a part of each finding, in order
    };
    // This finding belongs to no line. It stands before the one on the spoiled field, as the lists
    // of expected findings show.
    const char* kFromName = "no station id in the log; the station FYHA is taken from the file name";
    // The order of trust is Four Character ID, then Nine Character ID, then the file name. So
    // "ABCD" wins over a file called zzzz without a word, and over HOUZ00GLP with a warning. A
    // nine-character id must be four letters or digits, two digits and three letters: HOUZ0AGLP
    // fails at the sixth character, HOUZ00G1P at the eighth. The name is taken after the last
    // slash or backslash, and "fy-a" is no id because of its hyphen.
    const std::vector<Case> cases = {
        {"four", Four("ABCD"), "x/zzzz_20200101.log", "ABCD", {}},
        {"four, lower case", Four("abc1"), "zzzz.log", "ABC1", {}},
        {"nine only", Nine("HOUZ00GLP"), "zzzz.log", "HOUZ", {}},
        {"nine, lower case", Nine("houz00glp"), "zzzz.log", "HOUZ", {}},
        {"four and nine agree", Four("HOUZ") + Nine("HOUZ00GLP"), "zzzz.log", "HOUZ", {}},
        {"four and nine disagree",
         Four("ABCD") + Nine("HOUZ00GLP"),
         "zzzz.log",
         "ABCD",
         {"Nine Character ID 'HOUZ00GLP' names another station than Four Character ID (ABCD)"}},
        {"junk four, good nine",
         Four("FHAggggg") + Nine("HOUZ00GLP"),
         "zzzz.log",
         "HOUZ",
         {"Four Character ID 'FHAggggg' is not a station id"}},
        {"junk four",
         Four("FHAggggg"),
         "dir/fyha_20161220.log",
         "FYHA",
         {kFromName, "Four Character ID 'FHAggggg' is not a station id"}},
        {"four too short", Four("ABC"), "fyha.log", "FYHA", {kFromName, "'ABC' is not a station id"}},
        {"four with a blank", Four("AB D"), "fyha.log", "FYHA", {kFromName, "'AB D' is not a station id"}},
        {"nine without country", Nine("HOUZ00"), "fyha.log", "FYHA", {kFromName, "'HOUZ00' is not"}},
        {"nine with a letter for a digit",
         Nine("HOUZ0AGLP"),
         "fyha.log",
         "FYHA",
         {kFromName, "'HOUZ0AGLP' is not"}},
        {"nine with a digit for a letter",
         Nine("HOUZ00G1P"),
         "fyha.log",
         "FYHA",
         {kFromName, "'HOUZ00G1P' is not"}},
        {"placeholder",
         Four("(A4)"),
         "C:\\logs\\fyha.log",
         "FYHA",
         {kFromName, "Four Character ID is empty"}},
        {"no id field", "", "fyha.log", "FYHA", {kFromName}},
        {"junk and no id in the name",
         Four("FHAggggg"),
         "x.log",
         "",
         {"no station id: neither Four Character ID nor Nine Character ID holds one, and the file name "
          "'x.log' "
          "does not begin with one",
          "'FHAggggg' is not a station id"}},
        {"no id and a name of symbols", "", "fy-a_20161220.log", "", {"the file name 'fy-a_20161220.log'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sl::SiteLog log = sl::ParseSiteLog(Log(c.ids, kOneReceiver, kOneAntenna), c.path);
        EXPECT_EQ(log.station, c.station) << Messages(log);
        // A log with no station from any of the three sources cannot be used, although its blocks
        // are faultless.
        EXPECT_EQ(log.Usable(), !c.station.empty()) << Messages(log);
        // The count must match exactly, so an extra finding fails too, and the loop below stays
        // within the list.
        ASSERT_EQ(log.findings.size(), c.findings.size()) << Messages(log);
        for (std::size_t i = 0; i < c.findings.size(); ++i)
            EXPECT_NE(log.findings[i].message.find(c.findings[i]), std::string::npos) << Messages(log);
    }
}

// ---- Quirks of the blocks ---------------------------------------------------------

TEST(SiteLogRead, BlockQuirks) {
    // The expected blocks of a case are for both sections, since a quirk in one must leave the
    // other as it was.
    struct Case {
        const char* name;
        std::string receivers, antennas;
        std::vector<R> expectReceivers;
        std::vector<A> expectAntennas;
    };
    std::string tenReceivers;
    std::vector<R> tenExpected;
    // Makes eleven blocks, despite the name, to get past 3.9. Block i runs from the year 2010 + i
    // to 2011 + i: 3.1 from 2021's predecessor 2011 to 2012, and 3.11 from 2021 with no removal.
    // Each removal is the next installation, so no overlap is reported. Sorted as text, 3.10 and
    // 3.11 would come before 3.2; the expected order is that of the file.
    for (int i = 1; i <= 11; ++i) {
        const std::string from = "20" + std::to_string(10 + i) + "-01-01T00:00Z";
        const std::string to = "20" + std::to_string(11 + i) + "-01-01T00:00Z";
        const std::string block = "3." + std::to_string(i);
        tenReceivers += Receiver(block, "MAKERA MODEL" + std::to_string(i), "S" + std::to_string(i),
                                 "1." + std::to_string(i), from, i == 11 ? kOpen : to);
        tenExpected.push_back({block, "MAKERA MODEL" + std::to_string(i), "S" + std::to_string(i),
                               "1." + std::to_string(i), from,
                               i == 11 ? std::nullopt : std::optional<std::string>(to)});
    }
    // What kOneAntenna must read as, for the cases that vary only the receiver; anyReceiver is the
    // same for kOneReceiver.
    const A anyAntenna{"4.1", "ANTA", "NONE", "AN-1", "2020-01-01T00:00Z", std::nullopt};
    const R anyReceiver{"3.1", "MAKERA MODEL12A", "RX-1", "1.0", "2020-01-01T00:00Z", std::nullopt};
    // An empty date, the bare template and the bracketed one all mean still installed. A value
    // counts as a placeholder only when the brackets enclose the whole of it, so "(old) RX-1" and
    // "1.0 (beta)" are kept. "ANT" and 13 times C fill the 16 columns, so the radome follows
    // without a blank and must be split off by position, not at a space. Dates keep their text:
    // "2020-01-01" does not gain a time.
    const std::vector<Case> cases = {
        {"one- and two-digit blocks", tenReceivers, kOneAntenna, tenExpected, {anyAntenna}},
        {"dates without time",
         Receiver("3.1", "MAKERA MODEL12A", "RX-1", "1.0", "2020-01-01", "2021-02-03"),
         kOneAntenna,
         {{"3.1", "MAKERA MODEL12A", "RX-1", "1.0", "2020-01-01", "2021-02-03"}},
         {anyAntenna}},
        {"removal left as the bare template",
         Receiver("3.1", "MAKERA MODEL12A", "RX-1", "1.0", "2020-01-01T00:00Z", "CCYY-MM-DDThh:mmZ"),
         kOneAntenna,
         {anyReceiver},
         {anyAntenna}},
        {"removal blank",
         Receiver("3.1", "MAKERA MODEL12A", "RX-1", "1.0", "2020-01-01T00:00Z", ""),
         kOneAntenna,
         {anyReceiver},
         {anyAntenna}},
        {"placeholders read as empty",
         Receiver("3.1", "MAKERA MODEL12A", "(A20, but note the first A5 is used in SINEX)", "(A11)",
                  "2020-01-01T00:00Z", kOpen),
         Antenna("4.1", "ANTA", "(A*)", "(A4 from rcvr_ant.tab; see instructions)", "2020-01-01T00:00Z",
                 kOpen),
         {{"3.1", "MAKERA MODEL12A", "", "", "2020-01-01T00:00Z", std::nullopt}},
         {{"4.1", "ANTA", "", "", "2020-01-01T00:00Z", std::nullopt}}},
        {"radome from its own field when columns 17-20 are blank",
         kOneReceiver,
         Antenna("4.1", "ANTA", "AN-1", "DOMA", "2020-01-01T00:00Z", kOpen),
         {anyReceiver},
         {{"4.1", "ANTA", "DOMA", "AN-1", "2020-01-01T00:00Z", std::nullopt}}},
        {"radome in columns 17-20, its own field a placeholder",
         kOneReceiver,
         Antenna("4.1", Code("ANT-B.R2", "DOMB"), "AN-1", "(A4)", "2020-01-01T00:00Z", kOpen),
         {anyReceiver},
         {{"4.1", "ANT-B.R2", "DOMB", "AN-1", "2020-01-01T00:00Z", std::nullopt}}},
        {"parentheses around a part only",
         Receiver("3.1", "MAKERA MODEL12A", "(old) RX-1", "1.0 (beta)", "2020-01-01T00:00Z", kOpen),
         kOneAntenna,
         {{"3.1", "MAKERA MODEL12A", "(old) RX-1", "1.0 (beta)", "2020-01-01T00:00Z", std::nullopt}},
         {anyAntenna}},
        {"a type of the full 16 columns",
         kOneReceiver,
         Antenna("4.1", "ANT" + std::string(13, 'C') + "DOMC", "AN-1", "DOMC", "2020-01-01T00:00Z", kOpen),
         {anyReceiver},
         {{"4.1", "ANT" + std::string(13, 'C'), "DOMC", "AN-1", "2020-01-01T00:00Z", std::nullopt}}},
        {"blanks around values",
         Receiver("3.1", "  MAKERA MODEL12A   ", "RX-1\t", "1.0 ", "2020-01-01T00:00Z  ", kOpen + "  "),
         kOneAntenna,
         {anyReceiver},
         {anyAntenna}},
        {"a section of no blocks but the template", "", "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs with both kinds of line end; a carriage return left at the end of a value
        // would spoil the comparison of the rows.
        for (bool crlf : {false, true}) {
            SCOPED_TRACE(crlf ? "CRLF" : "LF");
            std::string bytes = Log(Four("TEST"), c.receivers, c.antennas);
            if (crlf) bytes = qeltest::Crlf(bytes);
            const sl::SiteLog log = sl::ParseSiteLog(bytes, "test.log");
            EXPECT_TRUE(log.Usable()) << Messages(log);
            EXPECT_EQ(log.station, "TEST");
            ExpectBlocks(log, c.expectReceivers, c.expectAntennas);
            // A section that holds just its template is reported but leaves the log usable. In the
            // other cases nothing may be said at all, so a quirk must be accepted silently.
            if (c.expectReceivers.empty()) {
                EXPECT_NE(Messages(log).find("section 3 lists no receiver"), std::string::npos)
                    << Messages(log);
                EXPECT_NE(Messages(log).find("section 4 lists no antenna"), std::string::npos)
                    << Messages(log);
            } else {
                EXPECT_TRUE(log.findings.empty()) << Messages(log);
            }
        }
    }
}

// A byte-order mark, a last line without its line end, and lines of tabs and
// continuations that belong to no field change nothing.
TEST(SiteLogRead, LayoutNoise) {
    // The three bytes are the UTF-8 byte-order mark; if it were kept, it would become part of the
    // first line.
    std::string bytes = "\xEF\xBB\xBF" + Log(Four("TEST"), kOneReceiver, kOneAntenna);
    const std::size_t at = bytes.find("     Additional Information");
    // The first Additional Information belongs to receiver 3.1. The line put in after it contains
    // "Date Installed : 1999-01-01", which would change that block's date if a continuation were
    // taken for a field.
    bytes.insert(bytes.find('\n', at) + 1,
                 "\t\t\t      : continued: Date Installed : 1999-01-01\n\t\tplate\n");
    // Removes the final line end, so the last line stops at the end of the data.
    bytes.pop_back();
    const sl::SiteLog log = sl::ParseSiteLog(bytes, "test.log");
    EXPECT_TRUE(log.findings.empty()) << Messages(log);
    ExpectBlocks(log, {{"3.1", "MAKERA MODEL12A", "RX-1", "1.0", "2020-01-01T00:00Z", std::nullopt}},
                 {{"4.1", "ANTA", "NONE", "AN-1", "2020-01-01T00:00Z", std::nullopt}});
}

// ---- Bad input ----------------------------------------------------------------

TEST(SiteLogRead, BadInput) {
    // The flag also fixes the severity looked for: a usable case must give a warning, an unusable
    // one an error.
    struct Case {
        const char* name;
        std::string bytes;
        bool usable;
        const char* message;  // a part of the first finding of its kind
    };
    // Removed in 2021, so that a second block can follow it without an overlap, or be placed
    // before or inside it on purpose.
    const std::string r1 =
        Receiver("3.1", "MAKERA MODEL12A", "RX-1", "1.0", "2020-01-01T00:00Z", "2021-01-01T00:00Z");
    const std::string a1 =
        Antenna("4.1", Code("ANTA", "NONE"), "AN-1", "", "2020-01-01T00:00Z", "2021-01-01T00:00Z");
    // These put the blocks under test into a log whose other section is faultless, so the first
    // cause of a failure is the block itself.
    auto receivers = [&](const std::string& blocks) { return Log(Four("TEST"), blocks, kOneAntenna); };
    auto antennas = [&](const std::string& blocks) { return Log(Four("TEST"), kOneReceiver, blocks); };
    // Kept in a variable because the same log is parsed again after the loop, to see which radome
    // was taken.
    const std::string twoRadomes =
        antennas(Antenna("4.1", Code("ANTA", "DOMA"), "AN-1", "DOMB", "2020-01-01", ""));
    // A file of another format that users of such logs also handle: it is text with columns and
    // labels, yet has neither the title nor the two sections.
    std::string rinex = "     3.04           OBSERVATION DATA    M                   RINEX VERSION / TYPE\n";
    rinex += "                                                            END OF HEADER\n";
    // The two control bytes are appended as characters, because a zero inside the literal would
    // end it. The size case is one byte over the limit. 2011-02-29 fails for its day, as 2011 is
    // no leap year; 2012-02-29 exists, so those cases fail for minute 60 and the missing Z alone.
    // A block installed before the start of the one before it, 2019-06-01 against 2020-01-01, is
    // an error; one installed after that start but before the removal, 2020-06-01, is a warning.
    const std::vector<Case> cases = {
        {"empty file", "", false,
         "not an IGS site log: no 'Site Information Form' title and no sections 3 and 4"},
        {"a RINEX header", rinex, false, "not an IGS site log"},
        {"a catalogue", "[Receivers]\nModel12A=1\n", false, "not an IGS site log"},
        {"binary", std::string("     X Site Information Form\n3.   GNSS") + '\0' + '\x01', false,
         "not an IGS site log: the file holds binary data"},
        {"too large", std::string(sl::kMaxSiteLogBytes + 1, ' '), false, "more than"},
        {"section 3 missing", Log(Four("TEST"), "-", kOneAntenna), false,
         "section 3 (GNSS Receiver Information) is missing"},
        {"section 4 missing", Log(Four("TEST"), kOneReceiver, "-"), false,
         "section 4 (GNSS Antenna Information) is missing"},
        {"receiver without an installation date",
         receivers(Receiver("3.1", "MAKERA MODEL12A", "RX-1", "1.0", kOpen, kOpen)), false,
         "3.1: no Date Installed"},
        {"antenna without an installation date", antennas(Antenna("4.1", "ANTA", "AN-1", "", "", "")), false,
         "4.1: no Date Installed"},
        {"installation date that does not read",
         receivers(Receiver("3.1", "MAKERA MODEL12A", "RX-1", "1.0", "2011/12/20", kOpen)), false,
         "3.1: Date Installed '2011/12/20' is not CCYY-MM-DDThh:mmZ or CCYY-MM-DD"},
        {"no such month", receivers(Receiver("3.1", "M", "S", "F", "2011-13-20T00:00Z", kOpen)), false,
         "Date Installed '2011-13-20T00:00Z' is not"},
        {"no such day", receivers(Receiver("3.1", "M", "S", "F", "2011-02-29", kOpen)), false,
         "Date Installed '2011-02-29' is not"},
        {"no such minute", receivers(Receiver("3.1", "M", "S", "F", "2012-02-29T23:60Z", kOpen)), false,
         "Date Installed '2012-02-29T23:60Z' is not"},
        {"time without Z", receivers(Receiver("3.1", "M", "S", "F", "2012-02-29T23:00", kOpen)), false,
         "Date Installed '2012-02-29T23:00' is not"},
        {"removal date that does not read",
         antennas(Antenna("4.1", "ANTA", "AN-1", "", "2020-01-01", "soon")), false,
         "4.1: Date Removed 'soon' is not CCYY-MM-DDThh:mmZ or CCYY-MM-DD"},
        {"removed before installed",
         receivers(Receiver("3.1", "M", "S", "F", "2020-01-01T00:00Z", "2019-12-31T23:59Z")), false,
         "3.1: removed 2019-12-31T23:59Z before it was installed 2020-01-01T00:00Z"},
        {"blocks out of order",
         receivers(r1 + Receiver("3.2", "M", "S", "F", "2019-06-01T00:00Z", "2019-07-01T00:00Z")), false,
         "3.2: installed 2019-06-01T00:00Z, before 3.1 (installed 2020-01-01T00:00Z)"},
        {"antennas out of order", antennas(a1 + Antenna("4.2", "ANTA", "AN-2", "", "2019-06-01", "")), false,
         "4.2: installed 2019-06-01, before 4.1"},
        {"overlapping installations",
         receivers(r1 + Receiver("3.2", "M", "S", "F", "2020-06-01T00:00Z", kOpen)), true,
         "3.2: installed 2020-06-01T00:00Z, before 3.1 was removed 2021-01-01T00:00Z"},
        {"installed while the previous block is still open",
         antennas(kOneAntenna + Antenna("4.2", "ANTA", "AN-2", "", "2021-01-01T00:00Z", kOpen)), true,
         "4.2: installed 2021-01-01T00:00Z while 4.1 has no Date Removed"},
        {"a block number twice", receivers(r1 + Receiver("3.1", "M", "S", "F", "2021-01-01T00:00Z", kOpen)),
         true, "3.1 appears more than once"},
        {"a receiver without a type",
         receivers(Receiver("3.1", "(A20)", "S", "F", "2021-01-01T00:00Z", kOpen)), true,
         "3.1: no Receiver Type"},
        {"two radomes", twoRadomes, true,
         "4.1: Antenna Radome Type 'DOMB' differs from the radome 'DOMA' in Antenna Type; the radome is 'DOMB'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sl::SiteLog log = sl::ParseSiteLog(c.bytes, "test.log");
        EXPECT_EQ(log.Usable(), c.usable) << Messages(log);
        bool found = false;
        // Text and severity must be met by the same finding; the right message given as a warning
        // does not pass where an error is due.
        for (const sl::Finding& f : log.findings)
            found = found || (f.error == !c.usable && f.message.find(c.message) != std::string::npos);
        EXPECT_TRUE(found) << Messages(log);
        // A date's finding names its line.
        for (const sl::Finding& f : log.findings) {
            // The findings are picked by the word "Date" in their text, so complaints that name no
            // such field are not looked at here.
            if (f.message.find("Date") != std::string::npos) {
                EXPECT_GT(f.line, 0) << f.message;
            }
        }
    }
    // Of two radomes, the one in its own field is taken.
    EXPECT_EQ(sl::ParseSiteLog(twoRadomes, "test.log").antennas.at(0).radome, "DOMB");
}

// Every prefix of a real log reads: until the heading of section 4 it is
// unusable for want of it; after that only a block cut before or in its
// dates makes it so.
TEST(SiteLogRead, EveryPrefixOfARealLog) {
    const std::string bytes = ReadData("fyha_20161220.log");
    // Everything before this position lacks the antenna section, whatever else has been read.
    const std::size_t heading = bytes.find("4.   GNSS Antenna Information");
    ASSERT_NE(heading, std::string::npos);
    // Goes from the empty text upwards in steps of 3 bytes to keep the number of parses down. The
    // step may miss the full length, so the whole log is parsed once more after the loop.
    for (std::size_t n = 0; n <= bytes.size(); n += 3) {
        SCOPED_TRACE(n);
        const sl::SiteLog log = sl::ParseSiteLog(bytes.substr(0, n), "fyha_20161220.log");
        const std::string said = Messages(log);
        // A prefix shorter than this holds at most the "4" of the heading. From "4." on, a missing
        // section is no longer accepted as the reason.
        if (n < heading + 2) {
            EXPECT_FALSE(log.Usable());
            // The shortest prefixes have no title yet and are refused as no site log; the longer
            // ones are known as a log that lacks its section 4.
            EXPECT_TRUE(said.find("error: section 4 (GNSS Antenna Information) is missing") != std::string::npos ||
                        said.find("error: not an IGS site log") != std::string::npos)
                << said;
        } else if (!log.Usable()) {
            // A cut can spoil only the block it falls in, since the blocks before it are whole.
            // More than one error would mean that one fault is reported twice or that it spread.
            EXPECT_EQ(Count(log, true), 1) << said;
            EXPECT_TRUE(said.find(": no Date Installed") != std::string::npos ||
                        said.find(": Date Installed '") != std::string::npos ||
                        said.find(": Date Removed '") != std::string::npos)
                << said;
        }
    }
    EXPECT_TRUE(sl::ParseSiteLog(bytes, "fyha_20161220.log").Usable());
}

// Section 1's ids and each antenna's eccentricities, which logs write with
// or without their unit; times to the second.
TEST(SiteLogRead, IdsEccentricitiesAndTimes) {
    // Each case writes a single eccentricity; the other two stay the same and must be read
    // whatever happens to this one.
    struct Case {
        std::string up;                // as written
        std::optional<double> metres;  // nullopt: none read
        bool warned;
    };
    // A unit of m in either case may follow, with or without a blank. A placeholder and an empty
    // field give no value and no warning, since nothing was claimed. Text that is there but is no
    // plain number in metres gives a warning: a decimal comma, centimetres, an exponent, "nan" or
    // the unit alone.
    const std::vector<Case> cases = {
        {"0.1663 m", 0.1663, false}, {"0.1663", 0.1663, false}, {"-0.0020m", -0.002, false},
        {"+1.5 M", 1.5, false},      {"(F8.4)", std::nullopt, false}, {"", std::nullopt, false},
        {"0,1663", std::nullopt, true}, {"16.6 cm", std::nullopt, true}, {"1e-3", std::nullopt, true},
        {"nan", std::nullopt, true},  {"m", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.up);
        // Written field by field because Antenna() has no eccentricity lines. Serial, radome field
        // and Date Removed are missing altogether, and the warning count below shows that their
        // absence is not reported.
        const std::string antenna = BlockStart("4.1", "Antenna Type", Code("ANTA", "NONE")) +
                                    Field("Marker->ARP Up Ecc. (m)", c.up) +
                                    Field("Marker->ARP North Ecc(m)", "0.001 m") +
                                    Field("Marker->ARP East Ecc(m)", "0.0000") +
                                    Field("Date Installed", "2020-01-01T00:00:30Z") + "\n";
        // The log now has two DOMES lines, this one and the placeholder that Log() writes after
        // it; the number must survive the placeholder. The nine-character id is given in lower
        // case and expected in capitals.
        const sl::SiteLog log = sl::ParseSiteLog(
            Log(Four("TEST") + Nine("test00abc") + Field("IERS DOMES Number", "12345M001"), kOneReceiver, antenna),
            "test.log");
        EXPECT_EQ(log.nineCharacterId, "TEST00ABC");
        EXPECT_EQ(log.domes, "12345M001");
        ASSERT_TRUE(log.prepared);
        EXPECT_EQ(log.prepared->text, "2024-01-01");
        ASSERT_EQ(log.antennas.size(), 1u) << Messages(log);
        // Compared exactly, without a tolerance: the number read from the text must be the same
        // double as the literal, and no value must differ from 0.0.
        EXPECT_EQ(log.antennas[0].up, c.metres);
        EXPECT_EQ(log.antennas[0].north, 0.001);
        EXPECT_EQ(log.antennas[0].east, 0.0);
        // The 30 seconds must be kept; the form's own pattern stops at the minute.
        EXPECT_EQ(log.antennas[0].installed.at, At(2020, 1, 1, 0, 0, 30));
        // An eccentricity that does not read costs one warning and no more, and the antenna stays
        // in the list.
        EXPECT_EQ(Count(log, false), c.warned ? 1 : 0) << Messages(log);
        if (c.warned) {
            EXPECT_NE(Messages(log).find("4.1: Marker->ARP Up Ecc. '" + c.up + "' is not a length in metres"),
                      std::string::npos)
                << Messages(log);
        }
    }
}

// ---- The log of a station ---------------------------------------------------------

TEST(SiteLogChoice, NewestLogOfTheStation) {
    // Makes a log whose inner id and file name can be set apart, as the choice uses the id for the
    // station and the name for the date.
    auto log = [](const std::string& id, const std::string& path) {
        return sl::ParseSiteLog(Log(Four(id), kOneReceiver, kOneAntenna), path);
    };
    // For FYHA only 20160424 and 20161220 are dates of eight digits, so the second is the newest.
    // The two HOUZ logs have the same date, and the one expected stands first in the list but last
    // by name. The ZZZZ entry is no site log, so its name alone must not make it a log of that
    // station.
    const std::vector<sl::SiteLog> logs = {
        log("FYHA", "d/fyha_20160424.log"),
        log("FYHA", "d/fyha.log"),
        log("FYHA", "d/renamed_by_hand_20161220.log"),  // named after nothing, FYHA inside
        log("FYHA", "d/fyha_2016122.log"),              // seven digits: no date
        log("FYHA", "d/fyha_201612311.log"),            // nine digits: no date either
        log("ABCD", "d/fyha_20991231.log"),             // named after FYHA, ABCD inside
        log("HOUZ", "d/houz_20200101_v2.log"),
        log("HOUZ", "d/HOUZ00GLP_20200101.log"),
        sl::ParseSiteLog("not a log", "d/zzzz_20300101.log"),
    };
    struct Case {
        const char* station;
        const char* chosen;  // nullptr: none
    };
    // The station is matched without regard to case. An empty station and one known from a file
    // name only find nothing.
    for (const Case& c : std::vector<Case>{{"FYHA", "d/renamed_by_hand_20161220.log"},
                                           {"fyha", "d/renamed_by_hand_20161220.log"},
                                           {"ABCD", "d/fyha_20991231.log"},
                                           {"HOUZ", "d/houz_20200101_v2.log"},
                                           {"ZZZZ", nullptr},
                                           {"", nullptr}}) {
        SCOPED_TRACE(c.station);
        const sl::SiteLog* chosen = sl::ChooseLog(logs, c.station);
        if (!c.chosen) {
            EXPECT_EQ(chosen, nullptr);
        } else {
            ASSERT_NE(chosen, nullptr);
            EXPECT_EQ(chosen->path, c.chosen);
        }
    }
    // Without dates in the names, the last by file name.
    const std::vector<sl::SiteLog> undated = {log("FYHA", "b.log"), log("FYHA", "c.log"),
                                              log("FYHA", "a.log")};
    // The chosen log is the middle one of the list, so neither its first nor its last place could
    // have decided.
    EXPECT_EQ(sl::ChooseLog(undated, "FYHA")->path, "c.log");
    // An unusable newest log is chosen all the same, for its errors to be said.
    std::vector<sl::SiteLog> broken = {
        log("FYHA", "fyha_20150101.log"),
        sl::ParseSiteLog(Log(Four("FYHA"), "-", kOneAntenna), "fyha_20160101.log")};
    ASSERT_NE(sl::ChooseLog(broken, "FYHA"), nullptr);
    EXPECT_FALSE(sl::ChooseLog(broken, "FYHA")->Usable());
}

TEST(SiteLogChoice, StationOfFile) {
    struct Case {
        const char *marker, *file, *station;
    };
    // The marker's first four characters count, after leading blanks are dropped and in capitals:
    // "fyha 10126M001" gives FYHA. A marker that is empty or blank gives way to the file name,
    // which is taken after a slash or a backslash, so hubu00DEU... gives HUBU.
    for (const Case& c :
         std::vector<Case>{{"FYHA", "x.16o", "FYHA"},
                           {"fyha 10126M001", "x.16o", "FYHA"},
                           {"  hubu  ", "x.16o", "HUBU"},
                           {"", "data/sptu0150.16o", "SPTU"},
                           {"   ", "C:\\data\\hubu00DEU_R_20230931500_01H_30S_MO.crx", "HUBU"}}) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(sl::StationOfFile(c.marker, c.file), c.station);
    }
}

// ---- Blocks in force ----------------------------------------------------------------

TEST(SiteLogInForce, AtEpochs) {
    // Uses the real log because it has both kinds of change: an antenna gap of 25 minutes and
    // receivers that follow each other without one.
    const sl::SiteLog fyha = sl::ParseSiteLog(ReadData("fyha_20161220.log"), "fyha_20161220.log");
    struct Case {
        const char* name;
        sl::Seconds at;
        const char *receiver, *antenna;  // nullptr: none in force
    };
    // A block is in force from its installation up to, but not including, its removal. Antenna 4.1
    // is still there at 13:04:59 and gone at 13:05:00; 4.2 starts at 13:30. Where removal and
    // installation fall together, 2015-06-23 13:15, that moment belongs to the new receiver 3.2
    // and the second before it to 3.1.
    const std::vector<Case> cases = {
        {"long before", At(2000, 1, 1), nullptr, nullptr},
        {"a second before the first installation", At(2011, 12, 20, 9, 17, 59), nullptr, nullptr},
        {"at the first installation", At(2011, 12, 20, 9, 18), "3.1", "4.1"},
        {"inside the first blocks", At(2013, 5, 5, 12), "3.1", "4.1"},
        {"a second before a removal", At(2014, 11, 24, 13, 4, 59), "3.1", "4.1"},
        {"at a removal, in a gap before the next", At(2014, 11, 24, 13, 5), "3.1", nullptr},
        {"at the next installation after the gap", At(2014, 11, 24, 13, 30), "3.1", "4.2"},
        {"at a removal that is the next installation", At(2015, 6, 23, 13, 15), "3.2", "4.2"},
        {"a second before it", At(2015, 6, 23, 13, 14, 59), "3.1", "4.2"},
        {"at the last installation", At(2016, 12, 20, 8, 55), "3.4", "4.2"},
        {"still installed today", At(2026, 12, 25), "3.4", "4.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sl::ReceiverBlock* r = sl::ReceiverAt(fyha, c.at);
        const sl::AntennaBlock* a = sl::AntennaAt(fyha, c.at);
        // A null result is turned into "none", so that an expected absence is compared like any
        // block number and nothing is read through a null pointer.
        EXPECT_EQ(r ? r->block : std::string("none"), c.receiver ? c.receiver : "none");
        EXPECT_EQ(a ? a->block : std::string("none"), c.antenna ? c.antenna : "none");
    }
}

// Where installations overlap, the last block installed by then and not yet
// removed is in force.
TEST(SiteLogInForce, OverlapsTakeTheLastBlock) {
    // Three receivers that overlap: 3.1 is never removed, 3.2 stays for June 2020 and 3.3 comes on
    // 15 June and stays.
    const std::string receivers = Receiver("3.1", "M1", "S1", "F1", "2020-01-01", kOpen) +
                                  Receiver("3.2", "M2", "S2", "F2", "2020-06-01", "2020-07-01") +
                                  Receiver("3.3", "M3", "S3", "F3", "2020-06-15", kOpen);
    const sl::SiteLog log = sl::ParseSiteLog(Log(Four("TEST"), receivers, kOneAntenna), "test.log");
    ASSERT_TRUE(log.Usable()) << Messages(log);
    // Three pairs of blocks overlap, as 3.3 does so with 3.1 as well as 3.2, yet two warnings are
    // expected. They are warnings, so the log can still be asked for a block.
    EXPECT_EQ(Count(log, false), 2) << Messages(log);
    // On 20 June all three are installed and 3.3 wins as the last. On 1 June 3.2 already counts,
    // at the very moment of its installation. In 2021 3.2 is gone, but 3.1 and 3.3 remain, and
    // again the later one is taken.
    for (const auto& [at, block] :
         std::vector<std::pair<sl::Seconds, std::string>>{{At(2020, 3, 1), "3.1"},
                                                          {At(2020, 6, 1), "3.2"},
                                                          {At(2020, 6, 20), "3.3"},
                                                          {At(2021, 1, 1), "3.3"}}) {
        SCOPED_TRACE(sl::FormatSeconds(at));
        ASSERT_NE(sl::ReceiverAt(log, at), nullptr);
        EXPECT_EQ(sl::ReceiverAt(log, at)->block, block);
    }
}

TEST(SiteLogDates, CivilAndBack) {
    EXPECT_EQ(At(1970, 1, 1), 0);
    // 17155 days of 86400 seconds make 1482192000, and 8 h 55 min add 32100.
    EXPECT_EQ(At(2016, 12, 20, 8, 55), 1482224100);
    EXPECT_EQ(At(2000, 3, 1) - At(2000, 2, 28), 2 * 86400);  // a leap century
    EXPECT_EQ(At(1900, 3, 1) - At(1900, 2, 28), 86400);      // and one that is not
    // The second text is -1 as a number, so the day and the time of day must be rounded down, not
    // towards zero, to give 23:59:59 of the day before. The others are the epoch itself, a leap
    // day and the last second with a four-digit year.
    for (const char* text :
         {"1970-01-01T00:00:00Z", "1969-12-31T23:59:59Z", "2016-02-29T13:05:07Z", "9999-12-31T23:59:59Z"}) {
        int y, mo, d, h, mi, s;
        // All six numbers must have been read before they are used, as the variables have no
        // starting values.
        ASSERT_EQ(std::sscanf(text, "%d-%d-%dT%d:%d:%dZ", &y, &mo, &d, &h, &mi, &s), 6);
        EXPECT_EQ(sl::FormatSeconds(At(y, mo, d, h, mi, s)), text);
    }
    EXPECT_FALSE(sl::SecondsFromCivil(2015, 2, 29));
    EXPECT_FALSE(sl::SecondsFromCivil(2015, 4, 31));
    // Hour 24 is refused, not carried over into the next day.
    EXPECT_FALSE(sl::SecondsFromCivil(2015, 1, 1, 24));
    // Year 0 is refused too, so years start at 1.
    EXPECT_FALSE(sl::SecondsFromCivil(0, 1, 1));
}

// ---- The comparison with a header ---------------------------------------------------

// The header of a FYHA file of 2016-12-21, as its station's log has it.
sl::HeaderEquipment FyhaHeader() {
    sl::HeaderEquipment h;
    h.receiverNumber = "1830135";
    h.receiverType = "LEICA GR25";
    h.receiverVersion = "4.02/6.522";
    h.antennaNumber = "10351006";
    h.antennaType = "LEIAR25.R4";
    h.antennaRadome = "LEIT";
    // A day after receiver 3.4 was installed on 2016-12-20 at 08:55, so 3.4 and 4.2 are the blocks
    // compared.
    h.firstObs = At(2016, 12, 21);
    return h;
}

TEST(SiteLogCompare, EachFieldDisagreesInTurn) {
    const sl::SiteLog fyha = sl::ParseSiteLog(ReadData("fyha_20161220.log"), "fyha_20161220.log");
    struct Case {
        const char* field;
        // A pointer to a member lets the table say which field to change, so one loop serves all
        // the fields.
        std::string sl::HeaderEquipment::*member;
        std::string value, logValue;
    };
    // An empty header value disagrees when the log has one. A longer text such as "1830135X" is no
    // match for "1830135", and a difference in case alone counts, since this comparison is made
    // without a catalogue.
    const std::vector<Case> cases = {
        {"receiver type", &sl::HeaderEquipment::receiverType, "LEICA GR30", "LEICA GR25"},
        {"receiver number", &sl::HeaderEquipment::receiverNumber, "1830136", "1830135"},
        {"receiver version", &sl::HeaderEquipment::receiverVersion, "3.22/6.521", "4.02/6.522"},
        {"antenna type", &sl::HeaderEquipment::antennaType, "LEIAR25.R3", "LEIAR25.R4"},
        {"antenna radome", &sl::HeaderEquipment::antennaRadome, "NONE", "LEIT"},
        {"antenna number", &sl::HeaderEquipment::antennaNumber, "", "10351006"},
        {"receiver number", &sl::HeaderEquipment::receiverNumber, "1830135X", "1830135"},
        {"antenna type", &sl::HeaderEquipment::antennaType, "leiar25.r4", "LEIAR25.R4"},
    };
    // The header must agree before a field is changed; only then does a single difference below
    // come from the change.
    const sl::Comparison same = sl::Compare(fyha, FyhaHeader());
    EXPECT_TRUE(same.agrees);
    EXPECT_TRUE(same.note.empty()) << same.note;
    ASSERT_TRUE(same.receiver && same.antenna);
    EXPECT_EQ(same.receiver->block, "3.4");
    EXPECT_EQ(same.antenna->block, "4.2");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.value + "'");
        sl::HeaderEquipment h = FyhaHeader();
        h.*c.member = c.value;
        const sl::Comparison cmp = sl::Compare(fyha, h);
        EXPECT_FALSE(cmp.agrees);
        // One changed field must give one difference, so no field is compared twice or drags
        // another along.
        ASSERT_EQ(cmp.differences.size(), 1u);
        EXPECT_EQ(cmp.differences[0].field, c.field);
        EXPECT_EQ(cmp.differences[0].header, c.value);
        EXPECT_EQ(cmp.differences[0].sitelog, c.logValue);
        // Blanks around the header's value do not count.
        h.*c.member = "  " + FyhaHeader().*c.member + "   ";
        EXPECT_TRUE(sl::Compare(fyha, h).agrees);
    }
    // At the file's epoch the earlier blocks hold, and the versions differ.
    sl::HeaderEquipment before = FyhaHeader();
    // One minute before 3.4 was installed. Block 3.3 with firmware 3.22/6.521 is then in force,
    // while the header still says 4.02/6.522.
    before.firstObs = At(2016, 12, 20, 8, 54);
    const sl::Comparison earlier = sl::Compare(fyha, before);
    EXPECT_EQ(earlier.receiver->block, "3.3");
    ASSERT_EQ(earlier.differences.size(), 1u);
    EXPECT_EQ(earlier.differences[0].field, "receiver version");
    EXPECT_EQ(earlier.differences[0].sitelog, "3.22/6.521");
}

TEST(SiteLogCompare, LongAndEmptyLogValues) {
    const std::string long20 = "ABCDEFGHIJKLMNOPQRST";  // what fits in the header
    // The type is longer than the 20 columns a header has for it, and the serial has 20 + 3 = 23
    // characters. The firmware is a placeholder and reads as empty.
    const std::string receivers =
        Receiver("3.1", "MAKERA MODEL12A LONGER NAME", long20 + "UVW", "(A11)", "2020-01-01T00:00Z", kOpen);
    const std::string antennas = Antenna("4.1", "ANTA", "(A*)", "(A4)", "2020-01-01T00:00Z", kOpen);
    const sl::SiteLog log = sl::ParseSiteLog(Log(Four("TEST"), receivers, antennas), "test.log");
    ASSERT_TRUE(log.Usable()) << Messages(log);
    // The first 20 characters of the log's type are "MAKERA MODEL12A LONG", and that is what a
    // header can hold. An empty value in the log says nothing about the equipment, so whatever the
    // header has there is no difference.
    sl::HeaderEquipment h;
    h.receiverType = "MAKERA MODEL12A LONG";  // the type's first 20
    h.receiverNumber = long20;
    h.receiverVersion = "anything";  // the log leaves firmware empty
    h.antennaType = "ANTA";
    h.antennaRadome = "DOMX";  // and the radome and serial
    h.antennaNumber = "";
    h.firstObs = At(2021, 1, 1);
    const sl::Comparison cmp = sl::Compare(log, h);
    EXPECT_TRUE(cmp.agrees);
    EXPECT_TRUE(cmp.differences.empty());
    // The part that fits must still agree, and the log's whole value is shown.
    h.receiverNumber = "ABCDEFGHIJKLMNOPQRSX";
    const sl::Comparison cut = sl::Compare(log, h);
    ASSERT_EQ(cut.differences.size(), 1u);
    EXPECT_EQ(cut.differences[0].sitelog, long20 + "UVW");
    // A header that holds more than the log is no match either.
    h.receiverNumber = long20;
    // Only the log's value is shortened to the header's width. "ANTA" is not a match for "ANTA.R1"
    // just because the one begins with the other.
    h.antennaType = "ANTA.R1";
    EXPECT_EQ(sl::Compare(log, h).differences.size(), 1u);
}

TEST(SiteLogCompare, ReceiverTypesThroughTheCatalogue) {
    const sl::SiteLog fyha = sl::ParseSiteLog(ReadData("fyha_20161220.log"), "fyha_20161220.log");
    struct Case {
        const char* name;
        std::string headerType;
        sl::Resolution resolution;
        bool agrees;
    };
    // A definite answer from the catalogue outweighs the text in both directions: different
    // spellings may agree and equal spellings may not. When it cannot resolve the types, the exact
    // text decides.
    const std::vector<Case> cases = {
        {"another text of the same receiver", "Leica GR25", sl::Resolution::Same, true},
        {"the same text, two receivers", "LEICA GR25", sl::Resolution::Different, false},
        {"neither resolves, same text", "LEICA GR25", sl::Resolution::Unresolved, true},
        {"neither resolves, other text", "Leica GR25", sl::Resolution::Unresolved, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sl::HeaderEquipment h = FyhaHeader();
        // The leading blanks show whether the type is trimmed before the catalogue is asked.
        h.receiverType = "  " + c.headerType;
        std::vector<std::pair<std::string, std::string>> asked;
        // Stands in for the catalogue: it notes what it was asked and gives the answer of the
        // case.
        const sl::Comparison cmp = sl::Compare(fyha, h, [&](const std::string& a, const std::string& b) {
            asked.emplace_back(a, b);
            return c.resolution;
        });
        EXPECT_EQ(cmp.agrees, c.agrees);
        // The catalogue is asked once in each case, also when both texts are the same, since the
        // same text may stand for two receivers.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].first, c.headerType);  // trimmed
        EXPECT_EQ(asked[0].second, "LEICA GR25");
        if (!c.agrees) {
            ASSERT_EQ(cmp.differences.size(), 1u);
            EXPECT_EQ(cmp.differences[0].field, "receiver type");
        }
    }
}

TEST(SiteLogCompare, NoBlockInForce) {
    const sl::SiteLog fyha = sl::ParseSiteLog(ReadData("fyha_20161220.log"), "fyha_20161220.log");
    struct Case {
        const char* name;
        std::optional<sl::Seconds> at;
        bool receiver, antenna;
        const char* note;
    };
    // The note names just what is missing: both blocks before the first installation, and the
    // antenna alone at 13:10, inside the gap from 13:05 to 13:30. The first installation is added
    // only where the epoch lies before it. Without an epoch no block can be looked up at all.
    const std::vector<Case> cases = {
        {"no TIME OF FIRST OBS", std::nullopt, false, false, "the header has no TIME OF FIRST OBS"},
        {"before the first installation", At(2010, 1, 1), false, false,
         "no receiver block in force and no antenna block in force at 2010-01-01T00:00:00Z, before the first "
         "installation (2011-12-20T09:18:00Z)"},
        {"between two antennas", At(2014, 11, 24, 13, 10), true, false,
         "no antenna block in force at 2014-11-24T13:10:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sl::HeaderEquipment h = FyhaHeader();
        h.firstObs = c.at;
        // The firmware of block 3.1, which is in force in the gap case. The receiver then agrees
        // in full, so the result is negative for want of an antenna and not for a difference.
        h.receiverVersion = "2.00";
        const sl::Comparison cmp = sl::Compare(fyha, h);
        EXPECT_FALSE(cmp.agrees);
        EXPECT_EQ(cmp.receiver.has_value(), c.receiver);
        EXPECT_EQ(cmp.antenna.has_value(), c.antenna);
        // A missing block gives a note and no differences: there is nothing to compare the
        // header's fields with.
        EXPECT_TRUE(cmp.differences.empty());
        EXPECT_EQ(cmp.note, c.note);
    }
}

// ---- JSON ----------------------------------------------------------------

TEST(SiteLogJson, FieldNames) {
    // The path goes into the JSON as it was given, folder included, while the station comes from
    // the file name.
    const sl::SiteLog fyha = sl::ParseSiteLog(ReadData("fyha_20161220.log"), "logs/fyha_20161220.log");
    const auto j = sl::ToJson(fyha);
    EXPECT_EQ(j["path"], "logs/fyha_20161220.log");
    EXPECT_EQ(j["station"], "FYHA");
    ASSERT_EQ(j["receivers"].size(), 4u);
    // Comparing the dumped text fixes the order of the keys as well as their names and values.
    EXPECT_EQ(j["receivers"][0].dump(),
              R"({"block":"3.1","type":"LEICA GR25","serial":"1830135","firmware":"2.00",)"
              R"("installed":"2011-12-20T09:18Z","removed":"2015-06-23T13:15Z"})");
    // An open installation is written as null; the key itself stays.
    EXPECT_TRUE(j["receivers"][3]["removed"].is_null());
    EXPECT_EQ(j["antennas"][1].dump(),
              R"({"block":"4.2","type":"LEIAR25.R4","radome":"LEIT","serial":"10351006",)"
              R"("installed":"2014-11-24T13:30Z","removed":null,"up":0.1663,"east":0.0,"north":0.0})");
    // The log has no nine-character id, and that too is null and not an empty string.
    EXPECT_EQ(j["nine_character_id"], nullptr);
    EXPECT_EQ(j["domes"], "10126M001");
    EXPECT_EQ(j["prepared"], "2016-12-20");
    ASSERT_EQ(fyha.findings.size(), 2u);
    EXPECT_EQ(
        sl::ToJson(fyha.findings[0]).dump(),
        R"({"kind":"station-id","severity":"warning","line":null,"message":"no station id in the log; the )"
        R"(station FYHA is taken )"
        R"(from the file name"})");
    EXPECT_EQ(
        sl::ToJson(fyha.findings[1]).dump(),
        R"({"kind":"station-id","severity":"warning","line":19,"message":"Four Character ID 'FHAggggg' is not a )"
        R"(station id"})");

    sl::HeaderEquipment h = FyhaHeader();
    h.antennaRadome = "NONE";
    // The comparison takes the log as a second argument.
    const auto c = sl::ToJson(sl::Compare(fyha, h), fyha);
    EXPECT_EQ(c["receiver_block"]["block"], "3.4");
    EXPECT_EQ(c["antenna_block"]["block"], "4.2");
    EXPECT_EQ(c["agrees"], false);
    EXPECT_EQ(c["differences"].dump(), R"([{"field":"antenna radome","header":"NONE","sitelog":"LEIT"}])");
    // The note is left out altogether when there is nothing to say, unlike the blocks, which are
    // null when missing.
    EXPECT_FALSE(c.contains("note"));
    // Takes the epoch away, so that no block can be found and the same header now gives a note.
    h.firstObs.reset();
    const auto none = sl::ToJson(sl::Compare(fyha, h), fyha);
    EXPECT_TRUE(none["receiver_block"].is_null());
    EXPECT_TRUE(none["antenna_block"].is_null());
    EXPECT_EQ(none["note"], "the header has no TIME OF FIRST OBS");

    // Text that is not UTF-8 (a Danish log in Latin-1) is made UTF-8.
    const sl::SiteLog latin = sl::ParseSiteLog(
        Log(Four("TEST"), Receiver("3.1", "M", "S\xF8", "F", "2020-01-01", kOpen), kOneAntenna), "t.log");
    // F8 becomes the two bytes C3 B8: its upper two bits go into the first and its lower six into
    // the second.
    EXPECT_EQ(sl::ToJson(latin)["receivers"][0]["serial"], "S\xC3\xB8");
    // Block numbers too, written as they are in the log.
    const sl::SiteLog odd = sl::ParseSiteLog(
        Log(Four("TEST"), Receiver("3.1\xF8", "M", "S", "F", "2020-01-01", kOpen),
            Antenna("4.1\xF8", Code("ANTA", "NONE"), "AN-1", "NONE", "2020-01-01T00:00Z", kOpen)),
        "t.log");
    const auto oddJson = sl::ToJson(odd);
    EXPECT_EQ(oddJson["receivers"][0]["block"], "3.1\xC3\xB8");
    EXPECT_EQ(oddJson["antennas"][0]["block"], "4.1\xC3\xB8");
    // Writing the text out is a step of its own, and it must succeed for a log with such bytes.
    EXPECT_NO_THROW(oddJson.dump());
}

}  // namespace
