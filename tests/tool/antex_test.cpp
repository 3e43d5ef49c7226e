// ANTEX calibrations: the real file and files written as the format defines
// them, plain, CRLF, gzip and larger than one piece of reading; each outcome
// of the check; every malformed or cut file a clear error.
#include "antex_fixture.h"
#include "rinex/antex.h"
#include "rinex/compression.h"
#include "runner.h"
#include "support/library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using qelvan::AntexTable;
using qelvan::Calibration;

// Passes bytes held in memory straight to AntexTable::Read under the name test.atx, which is why
// the errors below start with "--atx test.atx: ". A missing source is reported with EXPECT_TRUE
// and then by the false return, because ASSERT_TRUE cannot be used in a function that returns a
// value.
bool ReadText(AntexTable& table, const std::string& bytes, std::string* error) {
    std::string why;
    const std::unique_ptr<qelvan::ByteSource> source = qelvan::OpenDecoder(bytes, qelvan::Compression::kPlain, &why);
    EXPECT_TRUE(source) << why;
    return source && table.Read(*source, "test.atx", error);
}

TEST(Antex, TheRealFileHoldsOneIndividualCalibration) {
    AntexTable table;
    std::string error;
    ASSERT_TRUE(table.Load(qeltest::Narrow(qeltool::ProgramFolder() / "tool-data" / "antex" /
                                           "TROSAR25.R4__LEIT_2020_09_23.atx"),
                           &error))
        << error;
    EXPECT_EQ(table.TypeMeans(), 0u);
    EXPECT_EQ(table.Individuals(), 1u);
    // Its TYPE / SERIAL NO line has the radome one column late (columns
    // 18-21): read by the columns, as engines read it, the radome is "LEI"
    // and the serial number "T727259".
    for (const char* radome : {"LEIT", "LEI"}) {
        // With LEIT in columns 18-21, the radome field in columns 17-20 holds a blank and LEI, and
        // the T opens the serial field, which gives T727259. Both spellings yield kNone, since an
        // individual calibration is not a type mean; only the message tells them apart, and it
        // must speak of "individual" for LEI alone.
        const qelvan::CalibrationCheck c = table.Check("TROSAR25.R4", radome);
        EXPECT_EQ(c.result, Calibration::kNone);
        EXPECT_EQ(c.message.find("individual") != std::string::npos, std::string(radome) == "LEI") << c.message;
    }
    EXPECT_NE(table.Check("TROSAR25.R4", "LEI").message.find("(serial number T727259)"), std::string::npos);
}

TEST(Antex, EachOutcomeOfTheCheck) {
    const std::string text = qeltest::AtxFile(qeltest::AtxCalibrations());
    std::string gzip, error;
    ASSERT_TRUE(qelvan::Compress(text, {qelvan::Compression::kGzip, -1}, &gzip, &error)) << error;
    const struct {
        const char* antenna;
        const char* radome;
        Calibration result;
        const char* radomeRead;
        const char* message;  // a part of it; "" for none
    } cases[] = {
        {"LEIAR25.R4", "LEIT", Calibration::kExact, "LEIT", ""},
        {" LEIAR25.R4 ", "", Calibration::kExact, "NONE", "the blank radome is read as NONE"},
        {"TRM57971.00", "SCIS", Calibration::kRadomeNone, "SCIS", "heights may be off by centimetres"},
        {"TRM57971.00", "NONE", Calibration::kExact, "NONE", ""},
        {"JAVRINGANT_DM", "NONE", Calibration::kNone, "NONE", "it is calibrated with SCIS"},
        {"JAVRINGANT_DM", "", Calibration::kNone, "NONE", "(the blank radome is read as NONE)"},
        {"JAVRINGANT_DM", "JAVC", Calibration::kNone, "JAVC", "with radome JAVC nor with NONE"},
        {"BLOCK IIA", "", Calibration::kNone, "NONE", ""},  // a satellite's antenna is not a receiver's
        {"TROSAR25.R4", "LEIT", Calibration::kNone, "LEIT", "individual calibrations (serial number 727259)"},
        {"leiar25.r4", "LEIT", Calibration::kNone, "LEIT", ""},  // codes are upper case, as engines match them
    };
    // One text in three forms, each written under the same file name, so the gzip bytes have to be
    // recognised by their content and not by an extension. The counts and outcomes below must not
    // depend on the form.
    for (const std::string& bytes : {text, qeltest::Crlf(text), gzip}) {
        qeltest::TempDir dir;
        AntexTable table;
        ASSERT_TRUE(table.Load(qeltest::Narrow(dir.Write("igs20.atx", bytes)), &error)) << error;
        // Of the six entries of AtxCalibrations, four have a blank serial field, one has a
        // satellite's G01 and one the serial number 727259.
        EXPECT_EQ(table.TypeMeans(), 4u);
        EXPECT_EQ(table.Individuals(), 1u);
        EXPECT_EQ(table.Satellites(), 1u);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.antenna) + "|" + c.radome);
            const qelvan::CalibrationCheck got = table.Check(c.antenna, c.radome);
            EXPECT_EQ(got.result, c.result) << got.message;
            EXPECT_EQ(got.radome, c.radomeRead);
            // An empty expected message is found at position 0 of any text, so this line proves
            // nothing for those rows; the exact ones get a stricter check below.
            EXPECT_NE(got.message.find(c.message), std::string::npos) << got.message;
            // An exact match for a radome the caller gave must say nothing. A blank radome is left
            // out because it can match exactly and still carry a message: LEIAR25.R4 with a blank
            // finds the NONE entry and says how the blank was read.
            if (c.result == Calibration::kExact && *c.radome != '\0') {
                EXPECT_EQ(got.message, "");
            }
        }
    }
    EXPECT_STREQ(qelvan::CalibrationName(Calibration::kExact), "exact");
    EXPECT_STREQ(qelvan::CalibrationName(Calibration::kRadomeNone), "radome NONE");
    EXPECT_STREQ(qelvan::CalibrationName(Calibration::kNone), "none");
}

// Thousands of entries span many pieces of reading: a line cut between two
// pieces reads whole.
TEST(Antex, AFileOfManyPieces) {
    std::vector<qeltest::AtxEntry> entries;
    for (int i = 0; i < 5000; ++i) entries.push_back({"ANT" + std::to_string(i), i % 2 ? "NONE" : "RADM", "", ""});
    std::string text = qeltest::AtxFile(entries);
    // Guards the fixture itself: an antenna takes 926 bytes here, so 5000 of them make about 4.6
    // million against the 3,145,728 asked for. With a much shorter antenna block the test could
    // pass without spanning many pieces.
    ASSERT_GT(text.size(), 3u << 20);
    // A comment line longer than a piece, in the header.
    text.insert(text.find("END OF HEADER") - 60, std::string(300000, '#') + " COMMENT\n");
    AntexTable table;
    std::string error;
    // The inserted line of 300,008 characters has to be accepted: it is far below the 1 MB at
    // which the next test expects a line to be refused.
    ASSERT_TRUE(ReadText(table, text, &error)) << error;
    EXPECT_EQ(table.TypeMeans(), entries.size());
    for (const qeltest::AtxEntry& e : entries)
        ASSERT_EQ(table.Check(e.antenna, e.radome).result, Calibration::kExact) << e.antenna;
}

// Bytes without a line end, without end (a device, a decompression bomb):
// an error once the line passes what any ANTEX line could be, not the
// whole input held in memory.
class EndlessLine : public qelvan::ByteSource {
public:
    // Gives one valid version line, then '#' without a line end, at most 65,536 bytes a call. Past
    // 64 MB it fails with a text of its own, so a reader that keeps collecting the line still
    // stops, but with an error the test does not accept.
    long Read(char* buffer, std::size_t size) override {
        if (given_ > (std::size_t(64) << 20)) {
            error_ = "read on past 64 MB";
            return -1;
        }
        std::size_t n = std::min<std::size_t>(size, 1 << 16);
        // The version line comes first so that the input passes as ANTEX and is refused for its
        // length alone. It is 81 bytes long and is given in one call only: a smaller buffer would
        // get just its beginning, because given_ is no longer 0 on the next call.
        if (given_ == 0) {
            const std::string first = qeltest::AtxLine("     1.4            M", "ANTEX VERSION / SYST");
            n = std::min(n, first.size());
            first.copy(buffer, n);
        } else {
            std::fill_n(buffer, n, '#');
        }
        given_ += n;
        return static_cast<long>(n);
    }

private:
    std::size_t given_ = 0;
};

TEST(Antex, AnEndlessLineIsAnError) {
    EndlessLine source;
    AntexTable table;
    std::string error;
    EXPECT_FALSE(table.Read(source, "test.atx", &error));
    EXPECT_EQ(error, "--atx test.atx: a line longer than 1 MB: not ANTEX");
}

TEST(Antex, MalformedFilesAreClearErrors) {
    const std::string good = qeltest::AtxFile({{"LEIAR25.R4", "LEIT", "", ""}, {"TRM57971.00", "NONE", "", ""}});
    const std::string start = qeltest::AtxLine("", "START OF ANTENNA"), end = qeltest::AtxLine("", "END OF ANTENNA");
    const std::string header = qeltest::AtxLine("", "END OF HEADER");
    // The start of the last END OF ANTENNA line, where antenna 2 is cut. Ending the text here
    // drops that whole line, while lastEnd + 10 keeps ten of its blanks and no line end, so the
    // reader meets a partial last line.
    const std::size_t lastEnd = good.rfind(end);
    const struct {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty", "", "test.atx: the file is empty, not ANTEX"},
        {"a RINEX file", qeltest::AtxLine("     3.04           OBSERVATION DATA", "RINEX VERSION / TYPE"),
         "test.atx: not an ANTEX file"},
        {"another version", qeltest::AtxFile({{"LEIAR25.R4", "LEIT", "", ""}}, "2.0"), "ANTEX version '2.0' is not read"},
        {"no end of the header", good.substr(0, good.find(header)), "no END OF HEADER line"},
        {"cut inside an antenna", good.substr(0, lastEnd), "ends inside antenna 2 ('TRM57971.00     NONE'): it is cut short"},
        {"cut within a line", good.substr(0, lastEnd + 10), "it is cut short"},
        {"a start without its type", good.substr(0, lastEnd + end.size()) + start + end,
         "the line after START OF ANTENNA of antenna 3 is not TYPE / SERIAL NO"},
        {"an end outside", good + end, "END OF ANTENNA after antenna 2 ('TRM57971.00     NONE'), outside any antenna"},
        {"a type before any antenna", good.substr(0, good.find(start)) + good.substr(good.find(start) + start.size()),
         "TYPE / SERIAL NO before the first antenna"},
        {"a start inside", good.substr(0, lastEnd) + good.substr(good.rfind(start)),
         "antenna 2 ('TRM57971.00     NONE') has no END OF ANTENNA before the next START OF ANTENNA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AntexTable table;
        std::string error;
        EXPECT_FALSE(ReadText(table, c.bytes, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // Position 0, not merely found: the option and the file name have to open the message,
        // whatever the fault is.
        EXPECT_EQ(error.find("--atx test.atx: "), 0u) << error;
    }
    // A header without antennas is ANTEX: nothing is calibrated, and the
    // summary says so.
    AntexTable table;
    std::string error;
    ASSERT_TRUE(ReadText(table, good.substr(0, good.find(header) + header.size()), &error)) << error;
    EXPECT_EQ(table.Summary("test.atx"), "ANTEX test.atx: 0 type-mean calibrations of receiver antennas (0 individual "
                                         "ones, not used; 0 satellite antennas)");
    // With an empty table the lookup still answers, and the answer is kNone rather than an error.
    EXPECT_EQ(table.Check("LEIAR25.R4", "LEIT").result, Calibration::kNone);
    EXPECT_FALSE(table.Load("no-such.atx", &error));
    EXPECT_EQ(error.find("--atx no-such.atx: "), 0u) << error;
}

}  // namespace
