// GeodesyML site logs read into the blocks of the text form: the shipped
// real files of schemas 0.4 to 0.6, the same station in both forms, and
// fixtures for each quirk and bad input; and a RINEX file's station chosen
// among logs by its 9- and 4-character ids.
#include "runner.h"
#include "sitelog/geodesyml.h"
#include "sitelog/load.h"
#include "sitelog/sitelog.h"
#include "support/library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace sl = qelvan::sitelog;

// Built from the folder of the program, not the working directory, so the tests find their files
// wherever they are started. An empty name gives the geodesyml folder itself, which BuildWithoutIt
// loads as a whole.
fs::path Data(const std::string& name) { return qeltool::ProgramFolder() / "tool-data" / "geodesyml" / name; }

// One line per finding, with its severity in front, and empty when there are none. The tests print
// it on failure and also search it for expected parts, so its wording is part of what they
// compare.
std::string Messages(const sl::SiteLog& log) {
    std::string all;
    for (const sl::Finding& f : log.findings)
        all += std::string(f.error ? "error: " : "warning: ") + sl::FindingText(f) + "\n";
    return all;
}

// A missing date becomes the word "open", so a block still in use differs in its row from one
// whose removal date has an empty text.
std::string Removed(const std::optional<sl::Date>& d) { return d ? d->text : "open"; }
// std::to_string writes six decimals, so 0.1234 gives "0.123400" and -0.002 gives "-0.002000";
// expected rows must be written that way. "none" keeps a value that was not read apart from a
// length of zero.
std::string Metres(const std::optional<double>& v) { return v ? std::to_string(*v) : "none"; }

// A block as one line of its texts, "|" between them.
std::string Row(const sl::ReceiverBlock& b) {
    return b.block + "|" + b.type + "|" + b.serial + "|" + b.firmware + "|" + b.installed.text + "|" +
           Removed(b.removed);
}
std::string Row(const sl::AntennaBlock& b) {
    // The order here is up, east, north, while kAntenna lists up, north, east. With east -0.002
    // and north 0.0 in the fixture, a reader that took them by position would show up as a changed
    // row.
    return b.block + "|" + b.type + "|" + b.radome + "|" + b.serial + "|" + Metres(b.up) + "|" + Metres(b.east) +
           "|" + Metres(b.north) + "|" + b.installed.text + "|" + Removed(b.removed);
}

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper function it
// would leave the helper and the test would run on. It therefore comes first in a test body. The
// do-while makes it a single statement.
#define SKIP_WITHOUT_GEODESYML()                                                    \
    do {                                                                            \
        if (!sl::ReadsGeodesyMl()) GTEST_SKIP() << "this build does not read GeodesyML"; \
    } while (0)

// ---- Fixtures -----------------------------------------------------------------

std::string E(const std::string& name, const std::string& value) {
    // The prefix geo is bound by Doc, so the element can be parsed only inside such a document.
    // The value goes in unescaped, which is what lets NotASiteLog pass "&e;" as an entity
    // reference.
    return "<geo:" + name + ">" + value + "</geo:" + name + ">";
}

// A document of schema version whose siteLog holds body.
std::string Doc(const std::string& body, const std::string& version = "0.5", const std::string& gmlId = "X") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<geo:GeodesyML xmlns:geo=\"urn:xml-gov-au:icsm:egeodesy:" +
           version + "\" xmlns:gml=\"http://www.opengis.net/gml/3.2\" gml:id=\"" + gmlId +
           "\">\n<geo:siteLog>\n" + body + "</geo:siteLog>\n</geo:GeodesyML>\n";
}

std::string Site(const std::string& four, const std::string& more = "") {
    // The fields sit inside a type element within the property, unlike the 0.4 case in Quirks,
    // which writes them straight into the property. What is passed as more stays on the line of
    // the 4-character id, so it does not shift the lines after it.
    return "<geo:siteIdentification><geo:SiteIdentification>\n" + E("fourCharacterID", four) + more +
           "\n</geo:SiteIdentification></geo:siteIdentification>\n";
}

std::string Receiver(const std::string& fields, const std::string& outer = "") {
    // The text in outer goes after the inner element but still inside the property. The deleted
    // receiver in Quirks has its dateInserted and dateDeleted there, beside the equipment and not
    // among its fields.
    return "<geo:gnssReceiver><geo:GnssReceiver>\n" + fields + "\n</geo:GnssReceiver>" + outer +
           "</geo:gnssReceiver>\n";
}

std::string Antenna(const std::string& fields) {
    return "<geo:gnssAntenna><geo:GnssAntenna>\n" + fields + "\n</geo:GnssAntenna></geo:gnssAntenna>\n";
}

// The dateRemoved element is present but empty, which has to read as a receiver still installed
// and not as a bad date.
const std::string kReceiver =
    Receiver(E("manufacturerSerialNumber", "RX-1") + E("igsModelCode", "MAKERA MODEL12A") +
             E("firmwareVersion", "1.0") + E("dateInstalled", "2020-01-01T00:00:00Z") + E("dateRemoved", ""));
// The model code holds the antenna type, padding spaces and then the radome. The expected row has
// the bare type "ANTA", so the code must be split and the padding dropped.
const std::string kAntenna = Antenna(
    E("manufacturerSerialNumber", "AN-1") + E("igsModelCode", "ANTA            NONE") +
    E("marker-arpUpEcc.", "0.1234") + E("marker-arpNorthEcc.", "0.0") + E("marker-arpEastEcc.", "-0.002") +
    E("antennaRadomeType", "NONE") + E("dateInstalled", "2020-01-01T00:00:00Z") + E("dateRemoved", ""));
// The XML carries no block number: 3.1 and 4.1 come from the order of the blocks. Seconds of zero
// are dropped from the date, so 00:00:00Z in the fixture is 00:00Z here.
const std::string kReceiverRow = "3.1|MAKERA MODEL12A|RX-1|1.0|2020-01-01T00:00Z|open";
const std::string kAntennaRow = "4.1|ANTA|NONE|AN-1|0.123400|-0.002000|0.000000|2020-01-01T00:00Z|open";

// ---- The real files ---------------------------------------------------------------

TEST(GeodesyMlRead, RealFiles) {
    SKIP_WITHOUT_GEODESYML();
    struct Case {
        const char* file;
        const char *station, *nine, *domes, *prepared;
        std::size_t receivers, antennas;
        std::string receiver, antenna;  // one block of each
        // Positions in the vectors count from 0 and block numbers from 1: block 3.6 is at position
        // 5, and 4.1 at 0.
        std::size_t receiverAt, antennaAt;
    };
    const std::vector<Case> cases = {
        {"yar3_20140709.xml", "YAR3", "YAR300AUS", "50107M008", "2014-07-09", 10, 2,
         "3.6|LEICA GRX1200GGPRO|355805|8.00/3.019|2010-08-24T01:00Z|2010-10-15T00:00Z",
         "4.1|LEIAT504|NONE|103320|0.003500|0.000000|0.000000|2007-06-01T00:00Z|2008-12-04T23:59Z", 5, 0},
        {"yar3_20140709-0.4.xml", "YAR3", "YAR300AUS", "50107M008", "2014-07-09", 10, 2,
         "3.10|LEICA GRX1200GGPRO|355805|8.71/3.822|2014-07-09T00:00Z|open",
         "4.2|LEIAR25|NONE|08360001|0.004000|0.000000|0.000000|2008-12-05T00:00Z|open", 9, 1},
        // 0.6: values in CDATA, dates without a time, two forms (the newer counts).
        {"BRUX00BEL.xml", "BRUX", "BRUX00BEL", "13101M010", "2023-01-24", 17, 10,
         "3.1|SEPT POLARX2|1436|2.6.2|2006-07-07|2008-02-14T09:00Z",
         "4.10|JAVRINGANT_DM|SCIS|00464|0.468900|0.000000|0.001000|2021-04-20T08:33Z|open", 0, 9},
    };
    // The assertions in this loop are there because the lines after them dereference the date or
    // index the vectors. A failed one leaves the whole test, so the files after it are not tried.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const sl::SiteLog log = sl::LoadSiteLog(Data(c.file).string());
        EXPECT_TRUE(log.findings.empty()) << Messages(log);
        EXPECT_EQ(log.station, c.station);
        EXPECT_EQ(log.nineCharacterId, c.nine);
        EXPECT_EQ(log.domes, c.domes);
        ASSERT_TRUE(log.prepared);
        EXPECT_EQ(log.prepared->text, c.prepared);
        ASSERT_EQ(log.receivers.size(), c.receivers);
        ASSERT_EQ(log.antennas.size(), c.antennas);
        EXPECT_EQ(Row(log.receivers[c.receiverAt]), c.receiver);
        EXPECT_EQ(Row(log.antennas[c.antennaAt]), c.antenna);
    }
}

// One station in both forms (the 0.5 and 0.4 files and the text form
// written from them) gives the same ids and blocks, and the same JSON but
// for the path and the 9-character id, which only the XML gives.
TEST(GeodesyMlRead, SameBlocksAsTheTextForm) {
    SKIP_WITHOUT_GEODESYML();
    // The path differs from file to file by nature, so it is taken out before the documents are
    // compared.
    auto json = [](const std::string& file) {
        auto j = sl::ToJson(sl::LoadSiteLog(Data(file).string()));
        j.erase("path");
        return j;
    };
    auto text = json("yar3_20140709.log");
    // The text form must give the key with a null value, and each XML file the real id. Both are
    // checked on their own and then erased, so that the rest can be compared as a whole.
    EXPECT_EQ(text["nine_character_id"], nullptr);
    text.erase("nine_character_id");
    for (const char* xml : {"yar3_20140709.xml", "yar3_20140709-0.4.xml"}) {
        SCOPED_TRACE(xml);
        auto j = json(xml);
        EXPECT_EQ(j["nine_character_id"], "YAR300AUS");
        j.erase("nine_character_id");
        // Compared as indented text and not as objects, so that a failure shows the lines that
        // differ.
        EXPECT_EQ(j.dump(1), text.dump(1));
    }
}

// ---- Quirks and bad input ------------------------------------------------------------

TEST(GeodesyMlRead, Quirks) {
    SKIP_WITHOUT_GEODESYML();
    struct Case {
        const char* name;
        std::string doc;
        std::string station, nine, prepared;
        std::string receiver, antenna;  // the first block of each; "" for none
        std::string finding;            // a part of the one finding; "" for none
    };
    const std::string bare = kReceiver + kAntenna;
    // These blocks have no igsModelCode, so the type must come from the older elements. They also
    // have no dateRemoved and no eccentricities at all: the first must read as "open", just as an
    // empty element does, and the second as "none", not as zero.
    const std::string oldNames =
        Receiver(E("receiverType", "MAKERA MODEL12A") + E("manufacturerSerialNumber", "RX-1") +
                 E("firmwareVersion", "1.0") + E("dateInstalled", "2020-01-01T00:00:00Z")) +
        Antenna(E("antennaType", "ANTA") + E("antennaRadomeType", "SCIS") + E("manufacturerSerialNumber", "AN-1") +
                E("dateInstalled", "2020-01-01T00:00:00Z"));
    // The older form stands first, so a reader that took the first date it met would give
    // 2022-10-18 and fail the case that expects 2023-01-24.
    const std::string forms = "<geo:formInformation><geo:FormInformation>" + E("datePrepared", "2022-10-18") +
                              "</geo:FormInformation></geo:formInformation>\n<geo:formInformation>" +
                              "<geo:FormInformation>" + E("datePrepared", "2023-01-24") +
                              "</geo:FormInformation></geo:formInformation>\n";
    // The country must come from the attribute, not from the text "Belgium". With monument 0 and
    // receiver 1, BRUX and BEL make BRUX01BEL.
    const std::string location = "<geo:siteLocation><geo:SiteLocation><geo:countryCodeISO codeListValue=\"BEL\">"
                                 "Belgium</geo:countryCodeISO></geo:SiteLocation></geo:siteLocation>\n";
    // The sound antenna comes along so that the cases with a bad receiver date can show that the
    // receiver's block is dropped while the antenna's is kept. The receiver has no serial and no
    // firmware, which gives the "|||" in its row.
    auto withReceiver = [&](const std::string& installed, const std::string& removed) {
        return Receiver(E("igsModelCode", "MAKERA MODEL12A") + E("dateInstalled", installed) +
                        E("dateRemoved", removed)) +
               kAntenna;
    };
    // Some rules these cases hold: a document id counts when it begins with the station's own four
    // characters, so BRUX00BEL is not taken for YAR3. A deleted receiver uses up no number, and
    // the one after it is still 3.1. A fraction of a second is cut, so 10:00:30.25+00:00 gives
    // 10:00:30Z, and a time without a zone is taken as Z. An offset of +02:00 is not converted: it
    // is a finding, and the block is left out. A length that does not read leaves the antenna in
    // place with "none".
    const std::vector<Case> cases = {
        {"0.5", Doc(Site("TEST") + bare), "TEST", "", "", kReceiverRow, kAntennaRow, ""},
        {"0.4: fields straight in the properties",
         Doc("<geo:formInformation>" + E("datePrepared", "2014-07-09") + "</geo:formInformation>\n" +
                 "<geo:siteIdentification>" + E("fourCharacterID", "TEST") + E("iersDOMESNumber", "12345M001") +
                 "</geo:siteIdentification>\n" + bare,
             "0.4"),
         "TEST", "", "2014-07-09", kReceiverRow, kAntennaRow, ""},
        {"a later schema", Doc(Site("TEST") + bare, "0.7"), "TEST", "", "", kReceiverRow, kAntennaRow, ""},
        {"older type elements", Doc(Site("TEST") + oldNames), "TEST", "", "",
         "3.1|MAKERA MODEL12A|RX-1|1.0|2020-01-01T00:00Z|open",
         "4.1|ANTA|SCIS|AN-1|none|none|none|2020-01-01T00:00Z|open", ""},
        {"the newest form's date", Doc(forms + Site("TEST") + bare), "TEST", "", "2023-01-24", kReceiverRow,
         kAntennaRow, ""},
        {"a date prepared that does not read",
         Doc("<geo:formInformation>" + E("datePrepared", "yesterday") + "</geo:formInformation>\n" + Site("TEST") +
             bare),
         "TEST", "", "", kReceiverRow, kAntennaRow, "line 4: Date Prepared 'yesterday' is not CCYY-MM-DD"},
        {"nineCharacterID", Doc(Site("HOUZ", E("nineCharacterID", "houz00glp")) + bare), "HOUZ", "HOUZ00GLP", "",
         kReceiverRow, kAntennaRow, ""},
        {"nine from monument, receiver and country",
         Doc(Site("BRUX", E("monumentNumber", "0") + E("receiverNumber", "1")) + location + bare), "BRUX",
         "BRUX01BEL", "", kReceiverRow, kAntennaRow, ""},
        {"nine from the document's id", Doc(Site("YAR3") + bare, "0.5", "YAR300AUS"), "YAR3", "YAR300AUS", "",
         kReceiverRow, kAntennaRow, ""},
        {"a document id of another station", Doc(Site("YAR3") + bare, "0.5", "BRUX00BEL"), "YAR3", "", "",
         kReceiverRow, kAntennaRow, ""},
        {"a deleted receiver left out",
         Doc(Site("TEST") +
             Receiver(E("igsModelCode", "GONE") + E("dateInstalled", "2019-01-01"),
                      E("dateInserted", "2019-01-01") + E("dateDeleted", "2019-06-01")) +
             bare),
         "TEST", "", "", kReceiverRow, kAntennaRow, ""},
        {"seconds, fractions and zones",
         Doc(Site("TEST") + withReceiver("2020-01-01T10:00:30.25+00:00", "2021-02-03T04:05:00")), "TEST", "", "",
         "3.1|MAKERA MODEL12A|||2020-01-01T10:00:30Z|2021-02-03T04:05Z", kAntennaRow, ""},
        {"a zone not read", Doc(Site("TEST") + withReceiver("2020-01-01T10:00:00+02:00", "")), "TEST", "", "", "",
         kAntennaRow, "line 8: 3.1: Date Installed '2020-01-01T10:00:00+02:00' is not CCYY-MM-DDThh:mmZ"},
        {"removed before installed", Doc(Site("TEST") + withReceiver("2020-01-01", "2019-01-01")), "TEST", "", "",
         "", kAntennaRow, "3.1: removed 2019-01-01 before it was installed 2020-01-01"},
        {"an eccentricity that is not metres",
         Doc(Site("TEST") + kReceiver +
             Antenna(E("igsModelCode", "ANTA") + E("marker-arpUpEcc.", "12 cm") +
                     E("dateInstalled", "2020-01-01"))),
         "TEST", "", "", kReceiverRow, "4.1|ANTA|||none|none|none|2020-01-01|open",
         "4.1: Marker->ARP Up Ecc. '12 cm' is not a length in metres"},
        {"UTF-8 as the text form's code page",
         Doc(Site("TEST") +
             Receiver(E("igsModelCode", "M") + E("manufacturerSerialNumber", "S\xC3\xB8-\xE2\x82\xAC") +
                      E("dateInstalled", "2020-01-01")) +
             kAntenna),
         "TEST", "", "", "3.1|M|S\xF8-\x80||2020-01-01|open", kAntennaRow, ""},
        {"no equipment", Doc(Site("TEST")), "TEST", "", "", "", "", "section 3 lists no receiver"},
        {"no station", Doc(bare), "", "", "", kReceiverRow, kAntennaRow, "no station id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The document is parsed from memory; "x.xml" is the name the log goes by, and no such
        // file is needed.
        const sl::SiteLog log = sl::ParseGeodesyMl(c.doc, "x.xml");
        EXPECT_EQ(log.station, c.station);
        EXPECT_EQ(log.nineCharacterId, c.nine);
        EXPECT_EQ(log.prepared ? log.prepared->text : "", c.prepared);
        // An empty list is turned into "", so a case can state that a block must have been left
        // out, and the first element is not touched when there is none.
        EXPECT_EQ(log.receivers.empty() ? "" : Row(log.receivers[0]), c.receiver);
        EXPECT_EQ(log.antennas.empty() ? "" : Row(log.antennas[0]), c.antenna);
        if (c.finding.empty()) {
            EXPECT_TRUE(log.findings.empty()) << Messages(log);
        } else {
            // It is enough that the expected part occurs, so further findings beside it do not
            // fail the case. Where no finding is expected, the list must be empty.
            EXPECT_NE(Messages(log).find(c.finding), std::string::npos) << Messages(log);
        }
    }
}

TEST(GeodesyMlRead, NotASiteLog) {
    SKIP_WITHOUT_GEODESYML();
    qeltest::TempDir dir;
    // The file really exists while the documents are parsed. Without it, the external entity case
    // would pass even if the parser did try to open what the entity names.
    const fs::path secret = dir.Write("secret.txt", "SECRET-BYTES");
    const std::string good = Doc(Site("TEST") + kReceiver + kAntenna);
    struct Case {
        const char* name;
        std::string doc;
        std::string error;  // a part of the one error; "" for a usable log
    };
    const std::vector<Case> cases = {
        {"cut short", good.substr(0, good.size() / 2), "not a GeodesyML site log: not well-formed XML: "},
        {"not XML at all", "<<<", "not well-formed XML"},
        {"another document", "<?xml version=\"1.0\"?>\n<html><body/></html>\n",
         "line 2: not a GeodesyML site log: the document is <html>, not <GeodesyML>"},
        {"another namespace", "<g:GeodesyML xmlns:g=\"urn:example:other\"><g:siteLog/></g:GeodesyML>",
         "the document is <GeodesyML>, not <GeodesyML> of urn:xml-gov-au:icsm:egeodesy:*"},
        {"no siteLog", "<geo:GeodesyML xmlns:geo=\"urn:xml-gov-au:icsm:egeodesy:0.5\"/>", "holds no <siteLog>"},
        // Bytes its declared encoding cannot hold: libxml2 reports them on
        // lines of their own, and one encoding on standard error too.
        {"bytes not UTF-8", "<?xml version=\"1.0\"?>\n<GeodesyML>\x8C\x8C</GeodesyML>\n",
         "line 2: not a GeodesyML site log: not well-formed XML: Input is not proper UTF-8, indicate encoding ! "
         "Bytes: 0x8C 0x8C 0x3C 0x2F"},
        // Bytes that are not UTF-8 in a name libxml2's message quotes,
        // one of them an overlong line end.
        {"a start tag cut inside its name", std::string("<\xC0\xCA\0\0", 5),
         "line 1: not a GeodesyML site log: not well-formed XML: Couldn't find end of Start Tag ?? line 1"},
        {"bytes not ISO-2022-JP",
         "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?>\n<GeodesyML>\x8C\x8C</GeodesyML>\n",
         "not well-formed XML"},
        // An external entity is never read: the file's bytes appear nowhere.
        {"an external entity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE geo:GeodesyML [<!ENTITY e SYSTEM \"" + qeltest::Narrow(secret) +
             "\">]>\n" + Doc(Site("TEST") + Receiver(E("igsModelCode", "&e;") + E("dateInstalled", "2020-01-01")) +
                             kAntenna)
                             .substr(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n").size()),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture has to begin before the parse and is ended by GetCapturedStderr, which puts
        // standard error back. Nothing between the two may leave the loop body, or the next
        // capture would start while this one is still open.
        testing::internal::CaptureStderr();
        const sl::SiteLog log = sl::ParseGeodesyMl(c.doc, "x.xml");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // libxml2 ends its messages with a line end; none may be left inside a finding, which is
        // shown as one line.
        for (const sl::Finding& f : log.findings) EXPECT_EQ(f.message.find('\n'), std::string::npos) << f.message;
        EXPECT_EQ(Messages(log).find("SECRET"), std::string::npos);
        // An entity that was expanded would not show in the findings but in the receiver's type,
        // where the reference stands, so both places are searched.
        for (const sl::ReceiverBlock& b : log.receivers) EXPECT_EQ(b.type.find("SECRET"), std::string::npos);
        // The document with the entity must still give a usable log, so the checks for a single
        // error do not apply to it.
        if (c.error.empty()) {
            EXPECT_TRUE(log.Usable()) << Messages(log);
            continue;
        }
        // Exactly one, so that the several lines libxml2 may report for one bad document are
        // joined into one error. It also guards the index below.
        ASSERT_EQ(log.findings.size(), 1u) << Messages(log);
        EXPECT_TRUE(log.findings[0].error);
        EXPECT_NE(sl::FindingText(log.findings[0]).find(c.error), std::string::npos) << Messages(log);
    }
}

// A file cut anywhere is an error that names XML, never a crash or a log
// of part of the blocks read as whole.
TEST(GeodesyMlRead, EveryPrefixOfARealFile) {
    SKIP_WITHOUT_GEODESYML();
    std::ifstream in(Data("BRUX00BEL.xml"), std::ios::binary);
    // The extra parentheses keep this from being read as the declaration of a function.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened would give no bytes, the loop would not run once and the
    // test would pass without checking anything.
    ASSERT_GT(bytes.size(), 80000u);
    // The step keeps the time down: more than 80000 bytes at 211 apart still make at least 380
    // prefixes, beginning with the empty text. A prefix that reached past the root's closing tag
    // would be a whole document, so a change of step or file must not put one there.
    for (std::size_t n = 0; n < bytes.size(); n += 211) {
        const sl::SiteLog log = sl::ParseGeodesyMl(bytes.substr(0, n), "BRUX00BEL.xml");
        ASSERT_FALSE(log.Usable()) << n;
        EXPECT_NE(sl::FirstError(log).find("not a GeodesyML site log"), std::string::npos) << n;
    }
}

// A build without GeodesyML says so of each such log, and reads text logs
// of a folder all the same.
TEST(GeodesyMlRead, BuildWithoutIt) {
    if (sl::ReadsGeodesyMl()) GTEST_SKIP() << "this build reads GeodesyML";
    std::vector<sl::SiteLog> logs;
    std::string error;
    ASSERT_TRUE(sl::LoadSiteLogFolder(Data("").string(), &logs, &error)) << error;
    // Three XML files and one text log, so a file added to the folder for another test changes
    // this count. The XML files are not skipped: they come back as logs that are not usable and
    // say why.
    ASSERT_EQ(logs.size(), 4u);
    for (const sl::SiteLog& log : logs) {
        SCOPED_TRACE(log.path);
        const bool xml = fs::path(log.path).extension() == ".xml";
        EXPECT_EQ(log.Usable(), !xml);
        if (xml) {
            EXPECT_NE(sl::FirstError(log).find("the Windows build of qelvan does not read"), std::string::npos);
        }
    }
}

// ---- The station of a file --------------------------------------------------------

// A text log of one receiver and one antenna with these id lines.
std::string TextLog(const std::string& ids, const std::string& prepared = "2024-01-01") {
    // The label is padded to 30 characters, indent included, so that the colons line up: "
    // Date Prepared" has 18 and gets 12 spaces. A longer label would be cut. The indents "     ",
    // "3.1  " and "4.1  " are each five wide, so a block number does not move the label.
    auto field = [](std::string label, const std::string& value, std::string indent = "     ") {
        label = indent + label;
        label.resize(30, ' ');
        return label + ": " + value + "\n";
    };
    return "     Site Information Form (site log)\n\n0.   Form\n\n" + field("Date Prepared", prepared) +
           "\n1.   Site Identification of the GNSS Monument\n\n" + ids +
           "\n3.   GNSS Receiver Information\n\n" + field("Receiver Type", "MAKERA MODEL12A", "3.1  ") +
           field("Date Installed", "2020-01-01") + "\n4.   GNSS Antenna Information\n\n" +
           field("Antenna Type", "ANTA", "4.1  ") + field("Date Installed", "2020-01-01") + "\n";
}
std::string Ids(const std::string& four, const std::string& nine = "") {
    // The colon stands after 30 characters here too, as in the lines TextLog writes. Without a
    // 9-character id its line is left out altogether, so the id has to come from the file name or
    // be missing.
    std::string s = "     Four Character ID        : " + four + "\n";
    if (!nine.empty()) s += "     Nine Character ID        : " + nine + "\n";
    return s;
}

TEST(SiteLogStation, NineCharacterIdOfFile) {
    struct Case {
        const char *marker, *file, *nine;
    };
    // An id at the start of the marker wins and is put in capitals. The file name is used when the
    // marker is empty or gives the same four characters, and only if it is a long name. HUBU0XDEU
    // has a letter where the second digit belongs, so it is no id.
    for (const Case& c : std::vector<Case>{
             {"HUBU00DEU", "x.23o", "HUBU00DEU"},
             {"hubu00deu 14201M001", "x.23o", "HUBU00DEU"},
             {"HUBU", "x.23o", ""},
             {"HUBU 14201M001", "x.23o", ""},
             {"HUBU0XDEU", "x.23o", ""},
             {"", "d/hubu00DEU_R_20230931500_01H_30S_MO.crx.gz", "HUBU00DEU"},
             {"HUBU", "HUBU00DEU_R_20230931500_01H_30S_MO.rnx", "HUBU00DEU"},
             {"ABCD", "HUBU00DEU_R_20230931500_01H_30S_MO.rnx", ""},  // the marker names another station
             {"", "HUBU00DEU_20230931500.rnx", ""},                    // not a long name
             {"", "hubu0930.23o", ""},
         }) {
        SCOPED_TRACE(std::string(c.marker) + " " + c.file);
        EXPECT_EQ(sl::NineCharacterIdOfFile(c.marker, c.file), c.nine);
    }
}

TEST(SiteLogStation, ChosenByTheIds) {
    // The names given to ParseSiteLog are not files on disk; the expected choices refer to them.
    // In a build that does not read GeodesyML the two loaded XML logs are in the list all the
    // same, but are not usable.
    std::vector<sl::SiteLog> logs = {
        sl::ParseSiteLog(TextLog(Ids("HOUZ", "HOUZ00GLP")), "houz00glp_20240101.log"),
        sl::ParseSiteLog(TextLog(Ids("HOUZ", "HOUZ01GLP")), "other.log"),
        sl::ParseSiteLog(TextLog(Ids("FYHA")), "fyha_20161220.log"),
        // The 9-character id from the file name; the 4-character id inside.
        sl::ParseSiteLog(TextLog(Ids("AAA6")), "AAA600USA_20240418.log"),
        // One station in both forms: the newer by its date prepared.
        sl::ParseSiteLog(TextLog(Ids("BRUX"), "2024-05-01"), "brux_20240501.log"),
        sl::LoadSiteLog(Data("BRUX00BEL.xml").string()),
        sl::ParseSiteLog(TextLog(Ids("YAR3"), "2010-01-01"), "yar3_20100101.log"),
        sl::LoadSiteLog(Data("yar3_20140709.xml").string()),
    };
    EXPECT_EQ(logs[3].nineCharacterId, "AAA600USA");
    struct Case {
        const char *marker, *file;
        std::string log;  // "none"
        std::string warning;
        std::vector<const char*> candidates;
        const char* note;
    };
    // With four characters alone, two HOUZ stations are a tie, and nothing is chosen. HOUZ02GLP is
    // not matched by its first four either, since the HOUZ logs have 9-character ids and differ
    // from it; FYHA00DNK is, with a warning, because that log has none. For BRUX the text log of
    // 2024-05-01 beats the XML of 2023-01-24, though only the XML holds the full id; for YAR3 the
    // XML of 2014 beats the text of 2010. Without GeodesyML both come down to the text logs.
    const std::vector<Case> cases = {
        {"HOUZ00GLP", "x.24o", "houz00glp_20240101.log", "", {}, ""},
        {"houz01glp", "x.24o", "other.log", "", {}, ""},
        {"", "HOUZ01GLP_R_20240010000_01D_30S_MO.rnx", "other.log", "", {}, ""},
        {"HOUZ", "x.24o", "none", "", {"houz00glp_20240101.log", "other.log"},
         "the site logs of HOUZ are of 2 stations (HOUZ00GLP, HOUZ01GLP) and the file has no 9-character id: "
         "matched to none"},
        {"HOUZ02GLP", "x.24o", "none", "", {"houz00glp_20240101.log", "other.log"},
         "and the file's 9-character id HOUZ02GLP is none of them"},
        {"FYHA00DNK", "x.24o", "fyha_20161220.log",
         "the file's 9-character id FYHA00DNK is in no site log; its log is chosen by the 4-character id FYHA",
         {}, ""},
        {"FYHA", "x.24o", "fyha_20161220.log", "", {}, ""},
        {"AAA600USA", "x.24o", "AAA600USA_20240418.log", "", {}, ""},
        // The station's logs are of one 9-character id: the newer form, with or without it.
        {"BRUX00BEL", "x.24o", "brux_20240501.log",
         sl::ReadsGeodesyMl() ? ""
                              : "the file's 9-character id BRUX00BEL is in no site log; its log is chosen by the "
                                "4-character id BRUX",
         {}, ""},
        {"YAR3", "x.24o", sl::ReadsGeodesyMl() ? Data("yar3_20140709.xml").string() : "yar3_20100101.log", "", {},
         ""},
        {"ZZZZ00ZZZ", "x.24o", "none", "", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marker) + " " + c.file);
        const sl::StationChoice choice = sl::ChooseStationLog(logs, c.marker, c.file);
        EXPECT_EQ(choice.log ? choice.log->path : "none", c.log);
        EXPECT_EQ(choice.warning, c.warning);
        // The expected names become std::string so that the lists compare by content and not by
        // address. The order counts too: candidates are expected in the order of logs.
        std::vector<std::string> candidates, want(c.candidates.begin(), c.candidates.end());
        for (const sl::SiteLog* log : choice.candidates) candidates.push_back(log->path);
        EXPECT_EQ(candidates, want);
        // An empty part is found in any text, so the cases with "" say nothing about the note,
        // whereas the warning above is compared whole and "" means there must be none.
        EXPECT_NE(choice.note.find(c.note), std::string::npos) << choice.note;
    }
}

}  // namespace
