// "qelvan rinex --fix" and the header checks it rests on: the mend called
// directly on fixtures and on the shipped real headers, and the program
// writing under an output folder and in place, plain and gzip, with its
// refusals and an interrupt.
#include "igs/igs_table.h"
#include "rinex/compression.h"
#include "rinex/mend.h"
#include "rinex/rinex_header.h"
#include "rinex_fixture.h"
#include "runner.h"
#include "support/library.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using qeltool::RunResult;
using qeltool::RunTool;
using rinexfixture::Gzip;
using rinexfixture::Line;
using rinexfixture::Pad;

// ---- Fixtures -----------------------------------------------------------------

// A catalogue of three receivers: one with an alias, one whose 19-character
// name begins its 20-character alias, one disabled.
const char kCatalogue[] = R"([Manufacturers]
0=Unknown
1=MakerA

[Receivers]
0=MAKERA MODEL12A
1=MAKERA MODEL-123456
2=MAKERA MODELOFF

[MAKERA MODEL12A]
RxId=10
Manufacturer=MakerA
Enabled=Yes
AliasN=1
Alias0=M12A

[MAKERA MODEL-123456]
RxId=11
Manufacturer=MakerA
Enabled=Yes
AliasN=1
Alias0=MAKERA MODEL-1234567

[MAKERA MODELOFF]
RxId=12
Manufacturer=MakerA
Enabled=No
AliasN=1
Alias0=MOFF
)";

// Pads a type to the 20 bytes of columns 21-40, the field the mend may rewrite. A full
// 20-character name such as 'MAKERA MODEL-1234567' leaves no blank before column 41.
std::string Field(const std::string& text) { return Pad(text, 20); }

// The number fills columns 1-20, so the antenna field starts in column 21. The antenna type then
// belongs in column 21 and the radome in column 37, the last four of the field.
std::string AntLine(const std::string& field) { return Line(Pad("8812", 20) + Field(field), "ANT # / TYPE"); }

// An observation file: header naming the type and the antenna field, and a
// short body whose lines are of every length, one with trailing blanks.
std::string ObsFile(const std::string& type, const std::string& antenna = "TRM59800.00     SCIS") {
    std::string h;
    h += Line(Pad("     3.04", 20) + Pad("OBSERVATION DATA", 20) + "M", "RINEX VERSION / TYPE");
    h += Line("made by hand", "COMMENT");
    h += Line("SITE", "MARKER NAME");
    // The version '1.2' starts in column 41, right after the type. A mend that wrote one byte too
    // many would therefore change it, and ExpectOnlyFieldsChanged would see it.
    h += Line(Pad("4711", 20) + Field(type) + "1.2", "REC # / TYPE / VERS");
    h += AntLine(antenna);
    h += Line("", "END OF HEADER");
    // The body's lines differ in length and one ends in blanks, so a mend that padded, trimmed or
    // rewrote whole lines would show as a changed size or a changed byte.
    h += "> 2024 01 01 00 00  0.0000000  0  2\n";
    h += "G01  20000000.123 7   105000000.456 7      -1234.567          45.000\n";
    h += "G02  21000000.789 6   \n";
    // A receiver label below END OF HEADER: the mend must have stopped looking by here, so this
    // line has to come out as it went in.
    h += "REC # / TYPE / VERS in the data is not a header line                    REC # / TYPE / VERS\n";
    return h;
}

// Unpacks one gzip stream with zlib itself and not with the program's own decompressor, so a fault
// shared by that reader and its writer cannot hide.
std::string Gunzip(const std::string& bytes) {
    z_stream z{};
    // 15 is the largest window and the added 16 makes zlib accept a gzip wrapper alone, so raw
    // deflate or plain text fails here and does not pass as gzip.
    inflateInit2(&z, 15 + 16);
    std::string out;
    char buffer[65536];
    // next_in may be declared without const, hence the cast; inflate reads the input and does not
    // write to it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    int rc = Z_OK;
    // Goes on while inflate reports progress. A whole stream ends in Z_STREAM_END; cut input ends
    // in Z_BUF_ERROR once no more can be made from it, so the loop also ends on truncated or empty
    // data.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        // avail_out is what inflate left unused, so the difference is what this round produced;
        // the last round is usually a part of the buffer.
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    // A failed check is recorded but the bytes unpacked so far are still returned, so the caller's
    // comparison also runs and shows where the data stops.
    EXPECT_EQ(rc, Z_STREAM_END) << "not whole gzip data";
    return out;
}

// Reads in binary mode, so that CRLF and gzip bytes arrive unchanged on Windows too. A file that
// cannot be opened gives an empty string and no error, which is why the tests check that an output
// exists or compare it with text that is not empty.
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The first byte of each line of text (LF ends a line).
std::vector<std::size_t> LineStarts(const std::string& text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && i + 1 < text.size()) starts.push_back(i + 1);
    return starts;
}

// after is before with at most columns 21-40 of the given lines changed.
void ExpectOnlyFieldsChanged(const std::string& before, const std::string& after, const std::set<int>& lines) {
    // Offsets can be compared one to one only while the sizes match, and a mend replaces a field
    // by one of the same width. ASSERT leaves this helper alone; the calling test goes on.
    ASSERT_EQ(after.size(), before.size());
    const std::vector<std::size_t> starts = LineStarts(before);
    std::set<int> changed;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) continue;
        const int line = static_cast<int>(std::upper_bound(starts.begin(), starts.end(), i) - starts.begin());
        const std::size_t column = i - starts[line - 1] + 1;
        EXPECT_TRUE(lines.count(line) && column >= 21 && column <= 40)
            << "byte " << i << " changed: line " << line << ", column " << column;
        changed.insert(line);
    }
    EXPECT_EQ(changed, lines);
}

// Antennas first, radomes second. 'LEIT' and 'SCIS' are here but 'ABCD' and 'ABC' are not, which
// is what the unknown-radome rows below rest on.
qelvan::AntennaCodes SmallCodes() {
    return {{"TRM59800.00", "LEIAR25.R4", "AOAD/M_T"}, {"SCIS", "NONE", "LEIT"}};
}

// Feeds a string to the header reader through the same interface a file would use. It keeps its
// own copy of the bytes, so the string it was built from need not outlive it.
class ByteString : public qelvan::ByteSource {
public:
    explicit ByteString(std::string bytes) : bytes_(std::move(bytes)) {}
    long Read(char* buffer, std::size_t size) override {
        // Hands out at most what is left, so at_ cannot pass the end and the subtraction cannot
        // wrap. At the end n is 0, and the returned 0 tells the reader that the input is over.
        const std::size_t n = std::min(size, bytes_.size() - at_);
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<long>(n);
    }

private:
    std::string bytes_;
    std::size_t at_ = 0;
};

// Reads a header back from finished bytes. The mend tests use it to check that the result is not
// just altered in the right columns but is read by the program with the new names.
qelvan::RinexHeader Parse(const std::string& bytes) {
    ByteString source(bytes);
    return qelvan::ReadRinexHeader(source);
}

// The data shipped beside the program, found from the program's own folder, so the tests do not
// depend on the directory they are started in.
fs::path ToolData() { return qeltool::ProgramFolder() / "tool-data"; }

// ---- The antenna check and the mend, called directly ----------------------------

TEST(AntennaCheck, EveryLayoutOfCodeAndRadome) {
    struct Case {
        const char* field;
        const char* type;
        const char* radome;
        bool standard;
        const char* mended;  // "" for none
        const char* finding;  // a finding's words, or ""
    };
    const Case cases[] = {
        {"TRM59800.00     SCIS", "TRM59800.00", "SCIS", true, "", ""},
        {"TRM59800.00 SCIS", "TRM59800.00", "SCIS", false, "TRM59800.00     SCIS", "starts in column 33, not 37"},
        {"TRM59800.00SCIS", "TRM59800.00", "SCIS", false, "TRM59800.00     SCIS", "glued"},
        {"AOAD/M_T    NONE", "AOAD/M_T", "NONE", false, "AOAD/M_T        NONE", "column 33"},
        {"TRM59800.00", "TRM59800.00", "", false, "", "blank (IGS writes NONE"},
        {"TRM59800.00     ", "TRM59800.00", "", false, "", "blank"},
        {"XYZ12345        SCIS", "XYZ12345", "SCIS", false, "", "'XYZ12345' is not an IGS antenna code"},
        {"XYZ12345 SCIS", "XYZ12345", "SCIS", false, "", "not an IGS antenna code"},
        {"TRM59800.00 ABCD", "TRM59800.00 ABCD", "", false, "", "'TRM59800.00 ABCD' is not an IGS antenna code"},
        {"TRM59800.00     ABCD", "TRM59800.00", "ABCD", false, "", "not an IGS radome code"},
        {" TRM59800.00    SCIS", "TRM59800.00", "SCIS", false, "", "does not start in column 21"},
        {"", "", "", false, "", "the antenna type is blank"},
        // Two words in columns 21-36 whose second is no radome code: one type.
        {"ITT 3750323-1", "ITT 3750323-1", "", false, "", "antenna 'ITT 3750323-1' is not an IGS antenna code"},
        {"Topcon CR-G5", "Topcon CR-G5", "", false, "", "the radome is blank"},
        {"UNKNOWN EXT", "UNKNOWN EXT", "", false, "", "antenna 'UNKNOWN EXT'"},
        {"Antenna type", "Antenna type", "", false, "", "antenna 'Antenna type'"},
        {"TRM59800.00     ABC", "TRM59800.00", "ABC", false, "", "radome 'ABC' is not an IGS radome code"},
    };
    const qelvan::AntennaCodes codes = SmallCodes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Field pads the row to 20 columns, as a header line would give it, so short rows end in
        // blanks and 'TRM59800.00' with and without trailing blanks must be judged alike.
        const qelvan::AntennaCheck a = qelvan::CheckAntenna(Field(c.field), codes);
        EXPECT_EQ(a.type, c.type);
        EXPECT_EQ(a.radome, c.radome);
        EXPECT_EQ(a.standard, c.standard);
        EXPECT_EQ(a.mended, c.mended);
        // Standard and having findings exclude each other, so a field that is not standard must
        // also give a reason.
        EXPECT_EQ(a.standard, a.findings.empty());
        std::string all;
        for (const std::string& f : a.findings) all += f + "|";
        // An empty finding is found in any text, so for the standard row this says nothing and the
        // check above, that there are no findings, does the work.
        EXPECT_NE(all.find(c.finding), std::string::npos) << all;
        // A message that gives the wrong column as the right one would contradict itself; it would
        // mean a correctly placed radome was reported as misplaced.
        EXPECT_EQ(all.find("column 37, not 37"), std::string::npos) << all;
    }
}

// Loads the real table and checks both sides: known codes are in it, and text that stands near
// them in the table was not taken for a code.
TEST(AntennaCheck, TheShippedTableHasTheCodes) {
    qelvan::IgsTable table;
    std::string error;
    ASSERT_TRUE(qelvan::LoadIgsTable((ToolData() / "igs" / "rcvr_ant.tab").string(), &table, &error)) << error;
    const std::set<std::string> antennas(table.antennas.begin(), table.antennas.end());
    const std::set<std::string> radomes(table.radomes.begin(), table.radomes.end());
    for (const char* a : {"TRM59800.00", "LEIAR25.R4", "AOAD/M_T", "3S-02-1AERO-CR", "TRM57971.00"})
        EXPECT_TRUE(antennas.count(a)) << a;
    for (const char* r : {"SCIS", "NONE", "LEIT", "NEVE", "CNTS", "DUTD"}) EXPECT_TRUE(radomes.count(r)) << r;
    // Receivers, patterns and headings are no codes.
    for (const char* no : {"TRIMBLE NETR9", "IGS Codes-15 columns", "XXXXXXXXXXXXXXX DOME", "xxxxxxxxxxxxxxx"}) {
        EXPECT_FALSE(antennas.count(no)) << no;
        EXPECT_FALSE(radomes.count(no)) << no;
    }
    // The widths follow from the field: 15 columns for the antenna, one blank and 4 for the radome
    // make up its 20. A longer entry would mean that the table was cut in the wrong place.
    for (const std::string& r : table.radomes) EXPECT_EQ(r.size(), 4u) << r;
    for (const std::string& a : table.antennas) EXPECT_LE(a.size(), 15u) << a;
}

// Both lines are wrong at once, and the whole is repeated with CRLF. The carriage return sits
// behind column 80, so line numbers and columns are the same in both rounds.
TEST(MendHeader, ChangesOnlyColumns21To40OfTheTwoLines) {
    const qelvan::AntennaCodes codes = SmallCodes();
    for (const bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CRLF" : "LF");
        const std::string before = crlf ? qeltest::Crlf(ObsFile("M12A", "TRM59800.00 SCIS")) : ObsFile("M12A", "TRM59800.00 SCIS");
        // A request holds the receiver name to write and the codes to check the antenna against.
        // The codes are passed by pointer, so they must outlive the call.
        const qelvan::MendResult m = qelvan::MendHeader(before, {"MAKERA MODEL12A", &codes});
        // Edits come in the order of the lines. Their old and new texts are without the padding of
        // the field, while the bytes carry the padded 20 columns.
        ASSERT_EQ(m.edits.size(), 2u);
        EXPECT_EQ(m.edits[0].line, "REC # / TYPE / VERS");
        EXPECT_EQ(m.edits[0].number, 4);
        EXPECT_EQ(m.edits[0].old, "M12A");
        EXPECT_EQ(m.edits[0].now, "MAKERA MODEL12A");
        EXPECT_EQ(m.edits[1].line, "ANT # / TYPE");
        EXPECT_EQ(m.edits[1].number, 5);
        EXPECT_EQ(m.edits[1].old, "TRM59800.00 SCIS");
        EXPECT_EQ(m.edits[1].now, "TRM59800.00     SCIS");
        ExpectOnlyFieldsChanged(before, m.bytes, {4, 5});
        const qelvan::RinexHeader h = Parse(m.bytes);
        EXPECT_EQ(h.type, "MAKERA MODEL12A");
        EXPECT_EQ(h.antennaField, "TRM59800.00     SCIS");
    }
}

// When no line needs a change the result's bytes are empty, not a copy of the input. A caller must
// therefore look at the edits before it writes the bytes, or it would replace a correct file by an
// empty one.
TEST(MendHeader, NothingToDoGivesNoEditsAndNoBytes) {
    const qelvan::AntennaCodes codes = SmallCodes();
    const std::string right = ObsFile("MAKERA MODEL12A");
    // Three ways to have nothing to do: both lines checked and right, an empty receiver name that
    // leaves the receiver line alone, and neither a name nor codes.
    for (const qelvan::MendRequest& r : {qelvan::MendRequest{"MAKERA MODEL12A", &codes}, qelvan::MendRequest{"", &codes},
                                         qelvan::MendRequest{"", nullptr}}) {
        const qelvan::MendResult m = qelvan::MendHeader(right, r);
        EXPECT_TRUE(m.edits.empty());
        EXPECT_TRUE(m.bytes.empty());
    }
    // Without the codes the antenna line stays; with a receiver name that
    // is already written the receiver line does.
    const std::string glued = ObsFile("MAKERA MODEL12A", "TRM59800.00 SCIS");
    EXPECT_TRUE(qelvan::MendHeader(glued, {"MAKERA MODEL12A", nullptr}).edits.empty());
    // The receiver already has the requested name, so the one edit left is the antenna's. The two
    // lines are decided independently of each other.
    ASSERT_EQ(qelvan::MendHeader(glued, {"MAKERA MODEL12A", &codes}).edits.size(), 1u);
}

TEST(MendHeader, OnlyTheFirstLinesOfTheHeaderAndLabelsInPlace) {
    // A second receiver line, a line with the label shifted, a line after
    // END OF HEADER: only the first receiver line in place is mended.
    std::string h = Line(Pad("     3.04", 20) + Pad("OBSERVATION DATA", 20) + "M", "RINEX VERSION / TYPE");
    // The blank in front moves the label from column 61 to 62, so this is no receiver line to the
    // reader, and its type must stay even though it is the first to carry the label.
    h += " " + Line(Pad("1", 20) + Field("M12A"), "REC # / TYPE / VERS");   // line 2: shifted
    h += Line(Pad("2", 20) + Field("M12A"), "REC # / TYPE / VERS");         // line 3: the one
    h += Line(Pad("3", 20) + Field("M12A"), "REC # / TYPE / VERS");         // line 4: a second
    h += Line("", "END OF HEADER");
    h += Line(Pad("4", 20) + Field("M12A"), "REC # / TYPE / VERS");
    // Without codes the antenna is left out of this test; the one edit must be the receiver's.
    const qelvan::MendResult m = qelvan::MendHeader(h, {"MAKERA MODEL12A", nullptr});
    ASSERT_EQ(m.edits.size(), 1u);
    EXPECT_EQ(m.edits[0].number, 3);
    ExpectOnlyFieldsChanged(h, m.bytes, {3});
}

// Runs the mend over each shipped header, whose lines were not written with the fixtures' habits
// in mind, and holds the result to the same rule of changing one field.
TEST(MendHeader, RealHeadersKeepEveryOtherByte) {
    qelvan::IgsTable table;
    std::string error;
    ASSERT_TRUE(qelvan::LoadIgsTable((ToolData() / "igs" / "rcvr_ant.tab").string(), &table, &error)) << error;
    const qelvan::AntennaCodes codes{{table.antennas.begin(), table.antennas.end()},
                                     {table.radomes.begin(), table.radomes.end()}};
    int files = 0;
    for (const auto& e : fs::directory_iterator(ToolData() / "rinex")) {
        SCOPED_TRACE(e.path().filename().string());
        ++files;
        // A short body is added behind the header, so there are bytes after END OF HEADER that the
        // mend has to carry over unchanged.
        const std::string before = Bytes(e.path()) + "> 2024 01 01 00 00  0.0000000  0  1\nG01  20000000.123 7\n";
        const qelvan::RinexHeader h = Parse(before);
        ASSERT_TRUE(h.ok) << h.error;
        ASSERT_TRUE(h.hasReceiver);
        // The shipped antenna lines are all standard: none is mended.
        if (h.hasAntenna) {
            // An empty mended text means that there is nothing to write. Were one of these antenna
            // lines mended, the count of one edit below would fail as well.
            EXPECT_EQ(qelvan::CheckAntenna(h.antennaField, codes).mended, "");
        }
        // This name is exactly 20 characters long and fills the field to its last column, the case
        // in which a slip by one would run into column 41.
        const qelvan::MendResult m = qelvan::MendHeader(before, {"MAKER NEWNAME 20CHAR", &codes});
        ASSERT_EQ(m.edits.size(), 1u);
        EXPECT_EQ(m.edits[0].now, "MAKER NEWNAME 20CHAR");
        EXPECT_EQ(m.edits[0].old, h.type);
        // The receiver's line differs from header to header, so its number comes from the parsed
        // header and not from a constant.
        ExpectOnlyFieldsChanged(before, m.bytes, {h.receiverLine});
        EXPECT_EQ(Parse(m.bytes).type, "MAKER NEWNAME 20CHAR");
    }
    // Keeps the loop from passing on an empty or incomplete folder. Adding or removing a shipped
    // header means changing this number.
    EXPECT_EQ(files, 5);
}

// ---- The header warnings ------------------------------------------------------------

TEST(HeaderWarnings, LongLinesShiftedLabelsAndASecondReceiverLine) {
    std::string h = Line(Pad("     3.04", 20) + Pad("OBSERVATION DATA", 20) + "M", "RINEX VERSION / TYPE");
    std::string marker = Line("Zurich", "MARKER NAME");
    // The one-byte 'u' becomes two bytes, so the line grows from 80 to 81 and its label moves from
    // column 61 to 62. Columns here are bytes, though an editor would show the line as 80
    // characters.
    marker.replace(1, 1, "\xC3\xBC");  // line 2: a UTF-8 character makes it 81 bytes
    h += marker;
    std::string shifted = Line(Pad("5239", 20) + Field("M12A") + "1.2", "REC # / TYPE / VERS");
    // Two blanks in front make 82 bytes and put the label in column 63.
    shifted.insert(0, "  ");                                                    // line 3: label at 63
    h += shifted;
    // The words END OF HEADER stand in the text of a comment and not in the label columns, so they
    // must neither end the header nor raise a warning.
    h += Line("a comment naming END OF HEADER", "COMMENT");  // no warning
    h += Line("", "END OF HEADER");
    const qelvan::RinexHeader r = Parse(h);
    ASSERT_TRUE(r.ok) << r.error;
    // The one receiver line is the shifted one and is not read, so the header counts as having no
    // receiver; the warning is what explains its absence.
    EXPECT_FALSE(r.hasReceiver);
    ASSERT_EQ(r.warnings.size(), 2u);
    // rfind with start position 0 can match at the beginning alone, so this is a test for a
    // prefix.
    EXPECT_EQ(r.warnings[0].rfind("line 2: 81 bytes, longer than the 80 columns", 0), 0u) << r.warnings[0];
    EXPECT_NE(r.warnings[0].find("multi-byte character"), std::string::npos);
    EXPECT_NE(r.warnings[0].find("'MARKER NAME' starts in column 62, not 61"), std::string::npos) << r.warnings[0];
    EXPECT_EQ(r.warnings[1], "line 3: 82 bytes, longer than the 80 columns of a header line, so its label "
                             "'REC # / TYPE / VERS' starts in column 63, not 61, and the line is not read");
    // The same text is also kept apart, so that a file without a readable receiver line can be
    // told from one where the line is merely out of place. It is filled when no proper receiver
    // line was found; the second header below has one and leaves it empty.
    EXPECT_EQ(r.receiverMisplaced, r.warnings[1]);

    std::string twice = Line(Pad("     3.04", 20) + Pad("OBSERVATION DATA", 20) + "M", "RINEX VERSION / TYPE");
    twice += Line(Pad("1", 20) + Field("M12A"), "REC # / TYPE / VERS");
    twice += Line(Pad("2", 20) + Field("M12B"), "REC # / TYPE / VERS");
    std::string short79 = Line(Pad("3", 20) + Field("M12C"), "REC # / TYPE / VERS");
    // One blank too few is reported as well: the line has 79 columns and its label starts in
    // column 60. Having no readable label, it counts as misplaced and not as a third receiver
    // line.
    short79.erase(0, 1);  // 79 columns: the label starts in column 60
    twice += short79 + Line("", "END OF HEADER");
    const qelvan::RinexHeader t = Parse(twice);
    ASSERT_TRUE(t.ok) << t.error;
    // The first line in place wins, and the one after it is warned about and does not replace it.
    EXPECT_EQ(t.type, "M12A");
    ASSERT_EQ(t.warnings.size(), 2u);
    EXPECT_EQ(t.warnings[0], "line 3: a second REC # / TYPE / VERS line; the one on line 2 is read");
    EXPECT_EQ(t.warnings[1], "line 4: the label 'REC # / TYPE / VERS' starts in column 60, not 61, and the line is not read");
    EXPECT_TRUE(t.receiverMisplaced.empty()) << "there is a receiver line";
}

// ---- The program ------------------------------------------------------------------------

class MendFiles : public ::testing::Test {
protected:
    void SetUp() override { catalogue_.Write("receiver.ini", kCatalogue); }
    // Makes the folders a name such as 'site/deep/b.rnx.gz' needs before writing. The path comes
    // back as a string, because it goes into the program's arguments and into the expected
    // messages.
    std::string Put(const std::string& name, const std::string& bytes) {
        fs::create_directories((in_.path() / name).parent_path());
        return in_.Write(name, bytes).string();
    }
    // The catalogue folder and --json are options of the program and stand before 'rinex'; --igs,
    // --fix and the caller's arguments belong to the command and follow it. The caller still has
    // to choose between --output and --in-place.
    RunResult Fix(std::vector<std::string> args, bool json = false) {
        std::vector<std::string> all = {"--dir", catalogue_.path().string()};
        if (json) all.push_back("--json");
        all.insert(all.end(), {"rinex", "--igs", (ToolData() / "igs" / "rcvr_ant.tab").string(), "--fix"});
        all.insert(all.end(), args.begin(), args.end());
        return RunTool(all);
    }
    // The exit status is stored before the output is parsed, so it is known even when the output
    // is no JSON. In that case the output and the error text are shown with the failure.
    json FixJson(std::vector<std::string> args, int* status) {
        const RunResult r = Fix(std::move(args), true);
        *status = r.status;
        try {
            return json::parse(r.out);
        } catch (const json::exception& e) {
            ADD_FAILURE() << e.what() << "\n" << r.out << r.err;
            return json();
        }
    }
    qeltest::TempDir catalogue_, in_, out_;
};

// A tree of plain and gzip files under --output: each mended file at its
// path below the folder, the others not written, the inputs untouched.
TEST_F(MendFiles, OutputFolderGetsTheMendedFilesAtTheirPaths) {
    struct File {
        const char* name;
        std::string type;
        std::string antenna;
        const char* now;  // the type after, nullptr when the file is not written
        bool gzip;
    };
    const std::vector<File> files = {
        {"site/a.rnx", "M12A", "TRM59800.00     SCIS", "MAKERA MODEL12A", false},
        {"site/deep/b.rnx.gz", "makera  model12a", "TRM59800.00 SCIS", "MAKERA MODEL12A", true},
        {"site/c.rnx", "MAKERA MODEL12A", "TRM59800.00     SCIS", nullptr, false},
        {"site/d.24o", "makera model-1234567", "TRM59800.00     SCIS", "MAKERA MODEL-1234567", false},
        {"site/e.24o.gz", "MOFF", "TRM59800.00SCIS", "MAKERA MODELOFF", true},
        {"site/f.24o", "NOSUCH 1", "LEIAR25.R4 LEIT", "NOSUCH 1", false},
        {"site/g.24o", "MAKERA MODEL-1234567", "TRM59800.00     SCIS", nullptr, false},
    };
    std::map<std::string, std::string> plain;
    for (const File& f : files) {
        // The uncompressed text is kept for the gzip files too, since the columns can be compared
        // in unpacked text alone.
        plain[f.name] = ObsFile(f.type, f.antenna);
        Put(f.name, f.gzip ? Gzip(plain[f.name]) : plain[f.name]);
    }
    const std::string named = Put("named.rnx", ObsFile("M12A"));
    // A record of the input folder before the run, compared again afterwards to show that --output
    // leaves the inputs as they were.
    std::map<std::string, std::string> before;
    for (const auto& e : fs::recursive_directory_iterator(in_.path()))
        if (e.is_regular_file()) before[e.path().string()] = Bytes(e.path());

    int status = -1;
    const json doc = FixJson({"--output", out_.path().string(), (in_.path() / "site").string(), named}, &status);
    EXPECT_EQ(status, 1) << "f's receiver is not found" << doc.dump(1);
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        // Paths are kept from the named folder downwards, without its own name:
        // 'site/deep/b.rnx.gz' goes to 'deep/b.rnx.gz' below the output folder.
        const fs::path written = out_.path() / fs::path(f.name).lexically_relative("site");
        if (f.now == nullptr) {
            EXPECT_FALSE(fs::exists(written));
            continue;
        }
        ASSERT_TRUE(fs::exists(written));
        const std::string bytes = Bytes(written);
        const std::string after = f.gzip ? Gunzip(bytes) : bytes;
        std::set<int> lines;
        if (std::string(f.now) != f.type) lines.insert(4);
        if (f.antenna != "TRM59800.00     SCIS") lines.insert(5);
        ExpectOnlyFieldsChanged(plain[f.name], after, lines);
        const qelvan::RinexHeader h = Parse(after);
        EXPECT_EQ(h.type, f.now);
        // Offset 16 in the field is column 37. Each row's antenna ends in its four-letter radome,
        // so this holds whether the radome was in place, too far left or glued on.
        EXPECT_EQ(h.antennaField.substr(16), f.antenna.substr(f.antenna.size() - 4));
        if (f.gzip) {
            EXPECT_EQ(bytes.substr(0, 2), "\x1F\x8B");
        }
    }
    EXPECT_EQ(Parse(Bytes(out_.path() / "named.rnx")).type, "MAKERA MODEL12A");
    for (const auto& [path, bytes] : before) EXPECT_EQ(Bytes(path), bytes) << path << " changed";

    std::map<std::string, json> byName;
    // Keyed by file name without the folder, which works because no two inputs of this test share
    // a name.
    for (const json& f : doc["files"]) byName[fs::path(f["path"].get<std::string>()).filename().string()] = f;
    const json& a = byName["a.rnx"];
    EXPECT_EQ(a["fixed"], json::parse(R"([{"line":"REC # / TYPE / VERS","old":"M12A","new":"MAKERA MODEL12A"}])"));
    EXPECT_EQ(a["output"], (out_.path() / "a.rnx").string());
    EXPECT_EQ(byName["b.rnx.gz"]["fixed"].size(), 2u);
    EXPECT_EQ(byName["c.rnx"]["fixed"], json::array());
    EXPECT_EQ(byName["c.rnx"]["output"], nullptr);
    EXPECT_EQ(byName["f.24o"]["status"], "not found");
    EXPECT_EQ(byName["f.24o"]["fixed"],
              json::parse(R"([{"line":"ANT # / TYPE","old":"LEIAR25.R4 LEIT","new":"LEIAR25.R4      LEIT"}])"));
    // The antenna is reported as it was read and not as it was written: the field was glued, so it
    // is not standard here although the output has it mended.
    EXPECT_EQ(byName["e.24o.gz"]["antenna"]["radome"], "SCIS");
    EXPECT_EQ(byName["e.24o.gz"]["antenna"]["standard"], false);
    EXPECT_EQ(byName["c.rnx"]["antenna"],
              json::parse(R"({"number":"8812","type":"TRM59800.00","radome":"SCIS","standard":true,"findings":[]})"));
    // Six are fixed: a, b, d, e, f and the file named directly. Files c and g need nothing, which
    // makes eight.
    EXPECT_EQ(doc["summary"]["fixed"], 6);
    EXPECT_EQ(doc["summary"]["files"], 8);

    // Run again: every output is there already and is not written over.
    const RunResult again = Fix({"--output", out_.path().string(), (in_.path() / "site").string()});
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.out.find("is already there; not written over it"), std::string::npos) << again.out;
}

// Pins the text report word for word. File c is correct and gets no line, yet it is counted in the
// summary among the files and among those found.
TEST_F(MendFiles, TextSaysWhatChangedOneLineAFile) {
    const std::string a = Put("a.rnx", ObsFile("M12A", "TRM59800.00 SCIS"));
    const std::string c = Put("c.rnx", ObsFile("MAKERA MODEL12A"));
    const std::string f = Put("f.rnx", ObsFile("NOSUCH 1"));
    const RunResult r = Fix({"--output", out_.path().string(), a, c, f});
    EXPECT_EQ(r.status, 1) << r.err;
    // After the catalogue's line, one line a file; the advice for the type
    // not found, then the summary.
    const std::string files =
        a + ": fixed REC # / TYPE / VERS 'M12A' -> 'MAKERA MODEL12A', ANT # / TYPE 'TRM59800.00 SCIS' -> "
            "'TRM59800.00     SCIS'; written to '" + (out_.path() / "a.rnx").string() + "'\n" +
        f + ": receiver 'NOSUCH 1' not found in the catalogue; its line stays\n";
    const std::string summary = "3 files: 1 fixed, 0 not written, 2 found, 0 disabled, 1 not found, 0 errors\n";
    ASSERT_EQ(r.out.rfind("catalogue: ", 0), 0u) << r.out;
    // The catalogue's line holds a path that differs from run to run, so it is cut off at its line
    // end and the rest is compared exactly.
    const std::string rest = r.out.substr(r.out.find('\n') + 1);
    EXPECT_EQ(rest.substr(0, files.size()), files) << r.out;
    // The search starts behind the files' lines, so the advice must come after them; the summary
    // is then checked at the very end of the text.
    EXPECT_NE(rest.find("advice for the type not found:\n  'NOSUCH 1' (1 file)", files.size()), std::string::npos)
        << r.out;
    ASSERT_GE(rest.size(), summary.size());
    EXPECT_EQ(rest.substr(rest.size() - summary.size()), summary) << r.out;
}

TEST_F(MendFiles, InPlaceReplacesOnlyTheFilesThatNeedIt) {
    const std::string plain = ObsFile("M12A"), gz = ObsFile("M12A", "TRM59800.00 SCIS");
    const std::string a = Put("a.rnx", plain), b = Put("b.rnx.gz", Gzip(gz)), c = Put("c.rnx", ObsFile("MAKERA MODEL12A"));
    // The time is taken before the run. Equal bytes would not show that the file was left alone,
    // since a rewrite with the same content gives them too.
    const auto cTime = fs::last_write_time(c);
    const RunResult r = Fix({"--in-place", a, b, c});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    ExpectOnlyFieldsChanged(plain, Bytes(a), {4});
    // The gzip file is unpacked first: its packed bytes may differ widely after a small edit,
    // while its text may differ in the two fields alone.
    ExpectOnlyFieldsChanged(gz, Gunzip(Bytes(b)), {4, 5});
    EXPECT_EQ(fs::last_write_time(c), cTime) << "a file that needs nothing is not written";
    EXPECT_NE(r.out.find("; written in place"), std::string::npos) << r.out;
    // Lists the whole input folder after the run, so a left-over of any name would be noticed, not
    // just one with the usual temporary prefix.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(in_.path())) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"a.rnx", "b.rnx.gz", "c.rnx"})) << "no temporary file is left";
}

// A type is mended only into a name that finds the very same receiver again
// and that a header can hold: receivers without RxId all share 255, and a
// name may hold a control byte.
TEST_F(MendFiles, OnlyIntoANameThatFindsTheSameReceiver) {
    catalogue_.Write("receiver.ini",
                     "[Manufacturers]\n0=MakerA\n\n[Receivers]\n0=Early\n1=Late\n2=Model\t12\n\n"
                     "[Early]\nManufacturer=MakerA\nL2=Yes\nAliasN=1\nAlias0=Late\n\n"
                     "[Late]\nManufacturer=MakerA\nL2=No\nAliasN=1\nAlias0=LateAlias\n\n"
                     "[Model\t12]\nRxId=20\nManufacturer=MakerA\nAliasN=1\nAlias0=M12T\n");
    struct Case {
        const char* type;
        const char* now;  // the type after the mend, nullptr when it stays
    };
    const Case cases[] = {
        {"LateAlias", nullptr},  // finds Late; 'Late' would find Early, which shares its id
        {"latealias", nullptr},
        {"early", "Early"},      // 'Early' finds the same record
        {"M12T", nullptr},       // the name holds a tab
    };
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        paths.push_back(Put("f" + std::to_string(i) + ".rnx", ObsFile(cases[i].type)));
    std::vector<std::string> args = {"--output", out_.path().string()};
    args.insert(args.end(), paths.begin(), paths.end());
    int status = -1;
    const json doc = FixJson(args, &status);
    // A type that is known but has no usable name to be mended into is not an error: the file
    // counts as found, its list of fixes is empty and no output appears.
    EXPECT_EQ(status, 0) << doc.dump(1);
    ASSERT_EQ(doc["files"].size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.type);
        // Files named one by one are reported in the order they were given, so the index of a case
        // is also the index of its report.
        const json& f = doc["files"][i];
        EXPECT_EQ(f["status"], "found");
        const fs::path written = out_.path() / ("f" + std::to_string(i) + ".rnx");
        if (c.now == nullptr) {
            EXPECT_EQ(f["fixed"], json::array());
            EXPECT_FALSE(fs::exists(written));
        } else {
            ASSERT_TRUE(fs::exists(written));
            EXPECT_EQ(Parse(Bytes(written)).type, c.now);
        }
    }
}

// Files written in batches: more files than one batch holds, each written
// once and reported in the walk's order whatever the jobs; a file named
// twice in place (once through a link) is mended once and then needs
// nothing; two inputs with one output: the second is not written over the
// first.
TEST_F(MendFiles, BatchesKeepOrderAndOneWriteAFile) {
    constexpr int kFiles = 300;
    const std::string plain = ObsFile("M12A"), gz = Gzip(ObsFile("makera  model12a"));
    // Each fifth file is gzip, 60 of the 300, so packed and plain files are mixed within the
    // batches. The number is padded to three digits so that the order of the names is the order of
    // i.
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "site/f%03d.rnx%s", i, i % 5 == 0 ? ".gz" : "");
        Put(name, i % 5 == 0 ? gz : plain);
    }
    const std::string site = (in_.path() / "site").string();
    std::string first;
    for (const char* jobs : {"1", "9"}) {
        SCOPED_TRACE(jobs);
        // Each number of jobs writes to a folder of its own; in a shared one the second run would
        // find the first run's files and refuse to write over them.
        const fs::path out = out_.path() / jobs;
        const RunResult r = Fix({"--jobs", jobs, "--output", out.string(), site});
        EXPECT_EQ(r.status, 0) << r.err;
        std::string report = r.out;
        // The output path differs between the two runs, so it is replaced by the same word before
        // the reports are compared. The word does not contain the path, so the loop comes to an
        // end.
        for (std::size_t at; (at = report.find(out.string())) != std::string::npos;) report.replace(at, out.string().size(), "OUT");
        if (first.empty()) first = report;
        EXPECT_EQ(report, first) << "the same report for any jobs";
        EXPECT_NE(r.out.find(std::to_string(kFiles) + " files: " + std::to_string(kFiles) + " fixed, 0 not written"),
                  std::string::npos) << r.out;
        std::size_t at = 0;
        for (int i = 0; i < kFiles; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "f%03d.rnx%s", i, i % 5 == 0 ? ".gz" : "");
            // The search goes on from the previous match, so a file reported before its
            // predecessor is not found and the order is checked along with the presence.
            const std::size_t line = r.out.find((fs::path(site) / name).string() + ": fixed ", at);
            ASSERT_NE(line, std::string::npos) << name << " is not reported in its place";
            at = line + 1;
            const std::string bytes = Bytes(out / name);
            EXPECT_EQ(Parse(i % 5 == 0 ? Gunzip(bytes) : bytes).type, "MAKERA MODEL12A") << name;
        }
    }
    // Temporary files are known by this prefix, and none may be left in either run's folder,
    // whatever the depth.
    for (const auto& e : fs::recursive_directory_iterator(out_.path()))
        EXPECT_EQ(e.path().filename().string().rfind(".qelvan-", 0), std::string::npos) << e.path();

    const std::string a = Put("twice/a.rnx", plain);
    // Windows gets the plain path a second time in place of the link, so three inputs mean the
    // same file on each platform.
    std::string again = a;
#ifndef _WIN32
    const fs::path link = in_.path() / "twice" / "link.rnx";
    fs::create_symlink(a, link);
    again = link.string();
#endif
    RunResult r = Fix({"--in-place", a, again, a});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    ExpectOnlyFieldsChanged(plain, Bytes(a), {4});
    // The three names are counted as three files, but the second and third find the receiver's
    // name already right. Mending from bytes read before the first write would count as more than
    // one fix.
    EXPECT_NE(r.out.find("3 files: 1 fixed, 0 not written"), std::string::npos) << r.out;
#ifndef _WIN32
    // The write must go to the file behind the link; replacing the link itself would turn it into
    // a separate copy.
    EXPECT_TRUE(fs::is_symlink(link));
#endif

    // Two named files with the same name end at the same place below the output folder. The first
    // takes it, and the second is refused just as if the file had been there from an earlier run.
    const std::string b = Put("one/x.rnx", plain), c = Put("two/x.rnx", ObsFile("makera  model12a"));
    const fs::path both = out_.path() / "both";
    r = Fix({"--output", both.string(), b, c});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find(c + ": not fixed: '" + (both / "x.rnx").string() + "' is already there; not written over it"),
              std::string::npos) << r.out;
    ExpectOnlyFieldsChanged(plain, Bytes(both / "x.rnx"), {4});
    // Refusing the second file must also leave nothing half-made beside the first.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(both)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"x.rnx"});
}

// With --add-aliases each file is mended from its own bytes, read again
// after the edit: its output is its input with its own fields changed.
TEST_F(MendFiles, AddAliasesThenFixMendsEachFileFromItsOwnBytes) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.rnx", "M12A"}, {"b.rnx", "makera model-1234567"}, {"c.rnx", "makera  model12a"}};
    std::vector<std::string> paths;
    for (const auto& [name, type] : files) paths.push_back(Put(name, ObsFile(type)));
    std::vector<std::string> args = {"--add-aliases", "--output", out_.path().string()};
    args.insert(args.end(), paths.begin(), paths.end());
    const RunResult r = Fix(args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const auto& [name, type] : files) {
        SCOPED_TRACE(name);
        // Each output is compared with its own input, so a file mended from a neighbour's bytes
        // would show: b is to get another name than a and c.
        ExpectOnlyFieldsChanged(ObsFile(type), Bytes(out_.path() / name), {4});
    }
    EXPECT_EQ(Parse(Bytes(out_.path() / "b.rnx")).type, "MAKERA MODEL-1234567");
    EXPECT_NE(r.out.find("3 files: 3 fixed, 0 not written"), std::string::npos) << r.out;
}

// Every form: natively each is mended in place and stays in its form (gzip
// at its level); a form the build does not read is an error and stays.
TEST_F(MendFiles, EveryCompressionStaysItsForm) {
    using qelvan::Compression;
    const std::string plain = ObsFile("M12A", "TRM59800.00 SCIS");
    // A level of -1 names no particular level; the two gzip rows with 9 and 1 ask for the ends of
    // the range, where a rewrite at the default level would be noticed.
    struct Case { const char* name; qelvan::Form form; };
    for (const Case& c : {Case{"a.24o", {Compression::kPlain, -1}}, Case{"b.24o.gz", {Compression::kGzip, -1}},
                          Case{"c.24o.gz", {Compression::kGzip, 9}}, Case{"d.24o.gz", {Compression::kGzip, 1}},
                          Case{"e.24o.Z", {Compression::kUnixCompress, -1}}, Case{"f.24o.bz2", {Compression::kBzip2, -1}},
                          Case{"g.crx.zst", {Compression::kZstd, -1}}}) {
        SCOPED_TRACE(c.name);
        // What a build can read depends on the libraries it was made with, so the test asks and
        // then checks either the refusal or the mend; both ways must keep the file's form.
        if (!qelvan::CanRead(c.form.kind)) {
            // Made by hand: the magic bytes and nothing this build reads.
            const std::string bytes = c.form.kind == Compression::kUnixCompress ? std::string("\x1F\x9D\x90xyz", 6)
                                      : c.form.kind == Compression::kBzip2       ? std::string("BZh91AY&SYxyz")
                                                                                 : std::string("\x28\xB5\x2F\xFDxyz", 7);
            const std::string path = Put(c.name, bytes);
            const RunResult r = Fix({"--in-place", path});
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.out.find(path + ": error: "), std::string::npos) << r.out;
            EXPECT_EQ(Bytes(path), bytes);
            continue;
        }
        std::string bytes, error;
        ASSERT_TRUE(qelvan::Compress(plain, c.form, &bytes, &error)) << error;
        const std::string path = Put(c.name, bytes);
        const RunResult r = Fix({"--in-place", path});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        const std::string after = Bytes(path);
        const qelvan::Form form = qelvan::DetectForm(after);
        EXPECT_EQ(form.kind, c.form.kind);
        // Both levels are read from the packed data, before and after, since a row with level -1
        // has no number of its own to compare with.
        EXPECT_EQ(form.level, qelvan::DetectForm(bytes).level);
        std::string back;
        ASSERT_TRUE(qelvan::Decompress(after, &back, &error)) << error;
        ExpectOnlyFieldsChanged(plain, back, {4, 5});
    }
}

TEST_F(MendFiles, UsageAndRefusals) {
    const std::string a = Put("a.rnx", ObsFile("M12A"));
    const std::string bytes = Bytes(a);
    // --fix needs exactly one place to write to: the first row gives none and the second gives
    // two. Both are usage errors on the error stream.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{a}, {"--in-place", "--output", out_.path().string(), a}}) {
        const RunResult r = Fix(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("--fix"), std::string::npos) << r.err;
    }
    const RunResult noFix = RunTool({"--dir", catalogue_.path().string(), "rinex", "--in-place", a});
    EXPECT_EQ(noFix.status, 2);
    EXPECT_EQ(noFix.err, "qelvan: --output and --in-place go with --fix\n");

    // The output folder is a named input's: the file would go over itself.
    RunResult r = Fix({"--output", in_.path().string(), a});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("is an input; not written"), std::string::npos) << r.out;
    // The output is a file, or below one: no folder can be made there.
    const std::string file = out_.Write("file", "x").string();
    // An output that exists as a file is noticed before the run starts, and the message goes to
    // the error stream. A path below a file shows itself when the folder has to be made, and so is
    // reported with the input it was for.
    r = Fix({"--output", file, a});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "qelvan: the output '" + file + "' is not a folder\n");
    r = Fix({"--output", (fs::path(file) / "sub").string(), a});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("not fixed: cannot make the folder '" + (fs::path(file) / "sub").string() + "'"),
              std::string::npos) << r.out;
    EXPECT_EQ(Bytes(a), bytes);
    EXPECT_EQ(Bytes(file), "x");

    // A compressed form this build does not mend: reported, not written.
    const std::string z = Put("z.24o.Z", std::string("\x1F\x9D\x90", 3) + "not really");
    r = Fix({"--in-place", z});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(Bytes(z), std::string("\x1F\x9D\x90", 3) + "not really");
}

// Every mode reports the files in the walk's order, a file that fails
// among those mended in one batch, and shows each header's warnings named
// by its file, whether the file is mended or needs nothing.
TEST_F(MendFiles, TheWalksOrderAndTheHeadersWarningsInEveryMode) {
    std::string twice = ObsFile("M12A");  // mended, and a second receiver line
    const std::string rec = Line(Pad("4711", 20) + Field("M12A") + "1.2", "REC # / TYPE / VERS");
    twice.insert(twice.find(rec) + rec.size(), Line(Pad("4712", 20) + Field("M12B"), "REC # / TYPE / VERS"));
    std::string shifted = ObsFile("MAKERA MODEL12A");  // needs nothing, a label in column 62
    shifted.insert(shifted.find("SITE"), " ");
    const std::string secondRec = "line 5: a second REC # / TYPE / VERS line; the one on line 4 is read";
    const std::string shiftedLabel = "line 3: 81 bytes, longer than the 80 columns of a header line, so its label "
                                     "'MARKER NAME' starts in column 62, not 61, and the line is not read";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.16o", ObsFile("M12A")}, {"b.16o", "not RINEX\n"}, {"c.16o", shifted}, {"d.16o", twice}};
    struct Mode {
        const char* name;
        std::vector<std::string> args;  // before the folder
    };
    const std::vector<Mode> modes = {{"scan", {}},
                                     {"output", {"--fix", "--output", (out_.path() / "o").string()}},
                                     {"in place", {"--fix", "--in-place"}}};
    for (const Mode& m : modes) {
        for (bool asJson : {true, false}) {
            SCOPED_TRACE(std::string(m.name) + (asJson ? ", json" : ", text"));
            // Each round gets new inputs and a cleared output folder: the in-place mode changes
            // its inputs, and an output left by the JSON round would be refused in the text round.
            qeltest::TempDir in;
            for (const auto& [name, bytes] : files) in.Write(name, bytes);
            fs::remove_all(out_.path() / "o");
            std::vector<std::string> args = {"--dir", catalogue_.path().string()};
            if (asJson) args.push_back("--json");
            args.push_back("rinex");
            args.insert(args.end(), m.args.begin(), m.args.end());
            args.push_back(in.path().string());
            const RunResult r = RunTool(args);
            EXPECT_EQ(r.status, 1) << "b is no RINEX file" << r.out << r.err;
            // Joining an empty name adds the separator at the end, so the string can be put before
            // a file name and also used to recognise the lines that begin with a path in the
            // folder.
            const std::string dir = (in.path() / "").string();  // with its separator
            if (asJson) {
                const json doc = json::parse(r.out);
                std::vector<std::string> order;
                for (const json& f : doc["files"]) order.push_back(f["path"]);
                EXPECT_EQ(order, (std::vector<std::string>{dir + "a.16o", dir + "b.16o", dir + "c.16o", dir + "d.16o"}));
                ASSERT_EQ(doc["files"].size(), 4u);
                EXPECT_EQ(doc["files"][2]["warnings"], json::array({shiftedLabel}));
                EXPECT_EQ(doc["files"][3]["warnings"], json::array({secondRec}));
                continue;
            }
            std::vector<std::string> lines;  // the lines naming a file, without the catalogue's and the summary
            // Walks the report line by line and keeps those that begin with the folder's path or
            // with the four blanks of an indented warning, which belongs to the file above it.
            for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
                if (r.out.compare(at, dir.size(), dir) == 0 || r.out.compare(at, 4, "    ") == 0)
                    lines.push_back(r.out.substr(at, end - at));
            // The text for --output stops inside the quoted path, without the file name and the
            // closing quote; that is enough because the expected lines are compared as beginnings.
            const std::string where = m.args.empty() ? "" : m.args[1] == "--in-place" ? "in place"
                                                                                       : "to '" + m.args[2];
            std::vector<std::string> expected;
            if (m.args.empty()) {
                // Without --fix a file gets a line that describes it, with its warnings indented
                // below. No marker appears for c, since its marker line is the shifted one and is
                // not read.
                expected = {dir + "a.16o: RINEX 3.04, marker 'SITE', receiver 'M12A'",
                            dir + "b.16o: error: ",
                            dir + "c.16o: RINEX 3.04, receiver 'MAKERA MODEL12A'",
                            "    warning: " + shiftedLabel,
                            dir + "d.16o: RINEX 3.04, marker 'SITE', receiver 'M12A'",
                            "    warning: " + secondRec};
            } else {
                // With --fix a file that needs nothing has no line of its own, so c appears
                // through its warning alone, and for that reason a warning here carries the file's
                // path.
                expected = {dir + "a.16o: fixed REC # / TYPE / VERS 'M12A' -> 'MAKERA MODEL12A'; written " + where,
                            dir + "b.16o: error: ",
                            dir + "c.16o: warning: " + shiftedLabel,
                            dir + "d.16o: fixed REC # / TYPE / VERS 'M12A' -> 'MAKERA MODEL12A'; written " + where,
                            dir + "d.16o: warning: " + secondRec};
            }
            // The count comes first, so that an extra or a missing line is reported as such and
            // the loop below cannot run past the end of the expected lines.
            ASSERT_EQ(lines.size(), expected.size()) << r.out;
            for (std::size_t i = 0; i < lines.size(); ++i)
                EXPECT_EQ(lines[i].substr(0, expected[i].size()), expected[i]) << r.out;
        }
    }
}

// A dry run writes nothing: with --fix it is refused before anything is
// read, the catalogue and the files as they were.
TEST_F(MendFiles, ADryRunWithFixIsRefused) {
    const std::string a = Put("a.rnx", ObsFile("M12A")), b = Put("b.rnx", ObsFile("MAKERA MODEL 12A"));
    const std::string catalogue = Bytes(catalogue_.path() / "receiver.ini");
    for (const std::vector<std::string>& how :
         {std::vector<std::string>{"--in-place"}, {"--output", (out_.path() / "o").string()}}) {
        SCOPED_TRACE(how[0]);
        std::vector<std::string> args = {"--add-aliases", "--dry-run"};
        args.insert(args.end(), how.begin(), how.end());
        args.push_back(in_.path().string());
        const RunResult r = Fix(args);
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        // Nothing on the standard output means that no report was begun: the refusal comes from
        // the options alone.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("qelvan: --dry-run writes nothing, so it does not go with --fix", 0), 0u) << r.err;
        EXPECT_EQ(Bytes(a), ObsFile("M12A"));
        EXPECT_EQ(Bytes(b), ObsFile("MAKERA MODEL 12A"));
        EXPECT_EQ(Bytes(catalogue_.path() / "receiver.ini"), catalogue);
        EXPECT_FALSE(fs::exists(out_.path() / "o"));
    }
}

// An output folder in a folder the run reads, however it is spelled, is
// refused before anything is written; one beside it is not.
TEST_F(MendFiles, AnOutputInAFolderReadIsRefused) {
    Put("site/a.rnx", ObsFile("M12A"));
    // 'sub' exists while 'new' and 'out' do not, so the list holds paths that are there, partly
    // there and not there at all. Paths that do not exist yet must be judged too.
    fs::create_directories(in_.path() / "site" / "sub");
    const fs::path site = in_.path() / "site";
    std::vector<std::string> inside = {site.string(),
                                       (site / "out").string(),
                                       (site / "sub" / "new" / "out").string(),
                                       (site / "sub" / ".." / "out").string(),
                                       (in_.path() / "elsewhere" / ".." / "site" / "out").string(),
                                       site.string() + "/"};
#ifndef _WIN32
    fs::create_directory_symlink(site, out_.path() / "link");
    // By its text this path lies in the output folder, but the link leads to the folder being
    // read. Comparing the written paths would miss it.
    inside.push_back((out_.path() / "link" / "out").string());
#else
    // Windows finds a folder whatever the case of its name.
    inside.push_back((in_.path() / "SITE" / "out").string());
#endif
    // Sorted, because a directory is listed in no fixed order. Comparing the names before and
    // after shows whether a refused run had already made a folder or a file.
    auto Tree = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(in_.path())) names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = Tree();
    for (const std::string& output : inside) {
        SCOPED_TRACE(output);
        const RunResult r = Fix({"--output", output, site.string()});
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_EQ(r.out, "");
        // The message repeats the output folder as it was typed, not in its resolved form, so each
        // spelling in the list gives its own text.
        EXPECT_EQ(r.err, "qelvan: the output folder '" + output + "' is in '" + site.string() +
                             "', a folder this run reads: give a folder outside it\n");
        EXPECT_EQ(Tree(), before);
    }
    // A folder whose name begins with the folder read's is beside it.
    const fs::path beside = in_.path() / "site-out";
    const RunResult r = Fix({"--output", beside.string(), site.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Parse(Bytes(beside / "a.rnx")).type, "MAKERA MODEL12A");
}

#ifndef _WIN32
// An in-place write that puts a new file where the old one was would lose the permissions and
// could replace a link by a file; both are checked, on a plain and on a gzip file.
TEST_F(MendFiles, InPlaceKeepsTheModeAndWritesThroughASymlink) {
    const std::string plain = ObsFile("M12A");
    const std::string a = Put("a.rnx", plain), b = Put("target/b.rnx.gz", Gzip(plain));
    // Two different and unusual modes, so that a new file with the common 0644 or 0600 could not
    // pass for one whose mode was kept.
    ASSERT_EQ(chmod(a.c_str(), 0640), 0);
    ASSERT_EQ(chmod(b.c_str(), 0604), 0);
    const fs::path link = in_.path() / "link.rnx.gz";
    fs::create_symlink(b, link);
    const RunResult r = Fix({"--in-place", a, link.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    struct stat st {};
    ASSERT_EQ(stat(a.c_str(), &st), 0);
    // The mask keeps the permission bits with setuid, setgid and sticky, and drops the bits that
    // give the kind of file.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(stat(b.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_TRUE(fs::is_symlink(link));
    ExpectOnlyFieldsChanged(plain, Bytes(a), {4});
    ExpectOnlyFieldsChanged(plain, Gunzip(Bytes(b)), {4});
}

TEST_F(MendFiles, AReadOnlyOutputFolderWritesNothing) {
    if (geteuid() == 0) GTEST_SKIP() << "as root a folder's permissions do not stop a write; "
                                        "UsageAndRefusals covers a folder that cannot be made";
    const std::string a = Put("a.rnx", ObsFile("M12A"));
    ASSERT_EQ(chmod(out_.path().c_str(), 0555), 0);
    const RunResult r = Fix({"--output", out_.path().string(), a});
    // Made writable again before the checks, so that the folder is not left closed to removal
    // whatever the checks find.
    chmod(out_.path().c_str(), 0755);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("Permission denied"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_empty(out_.path()));
}

// Ctrl-C while a run writes: the files written are whole, the one being
// written is not there, and no temporary file stays.
TEST_F(MendFiles, AnInterruptLeavesNoPartialFile) {
    // The files are grown to at least 1 MiB of text, and 300 of them are written, so that the run
    // is still busy when the signal comes.
    std::string big = ObsFile("M12A");
    const std::string body = "G01  20000000.123 7   105000000.456 7      -1234.567          45.000\n";
    while (big.size() < (1 << 20)) big += body;
    const std::string gz = Gzip(big);
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; ++i) Put("site/f" + std::to_string(i) + ".rnx.gz", gz);
    // The full text each output must have, made by calling the mend directly. No codes are passed,
    // since the fixture's antenna line is already standard and needs no edit.
    const std::string expected = qelvan::MendHeader(big, {"MAKERA MODEL12A", nullptr}).bytes;

    // The program's output goes to the catalogue's folder, because the output folder is searched
    // below and may hold nothing but mended files.
    const fs::path outText = catalogue_.path() / "out.txt", errText = catalogue_.path() / "err.txt";
    const pid_t pid = qeltool::StartTool({"--dir", catalogue_.path().string(), "rinex", "--fix", "--output",
                                          out_.path().string(), (in_.path() / "site").string()},
                                         outText, errText);
    ASSERT_GT(pid, 0);
    // The first output is the sign that the run is under way. The deadline keeps a program that
    // prints nothing from holding up the test for ever; the signal is then sent all the same.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code ec;
    // Existence is asked first because file_size gives a huge number on an error, not 0, and would
    // end the wait too early.
    while ((!fs::exists(outText, ec) || fs::file_size(outText, ec) == 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(kill(pid, SIGINT), 0);
    int wait = 0;
    ASSERT_EQ(waitpid(pid, &wait, 0), pid);
    // The program has to catch the signal and exit by itself. Being killed by it would leave no
    // chance to remove the temporary file. The status 130 is the shell's usual 128 plus 2, the
    // number of SIGINT.
    ASSERT_TRUE(WIFEXITED(wait));
    EXPECT_EQ(WEXITSTATUS(wait), 130);
    int whole = 0;
    for (const auto& e : fs::recursive_directory_iterator(out_.path())) {
        const std::string name = e.path().filename().string();
        EXPECT_EQ(name.rfind(".qelvan-", 0), std::string::npos) << "a temporary file stayed: " << name;
        if (!e.is_regular_file()) continue;
        ++whole;
        // Unpacks and compares the complete text, so a file cut short fails even if its header was
        // mended correctly.
        ASSERT_EQ(Gunzip(Bytes(e.path())), expected) << name << " is not whole";
    }
    // Both bounds are needed for the test to say anything: with no file written there is nothing
    // to find whole, and with 300 the run had ended before it was interrupted.
    EXPECT_GT(whole, 0);
    EXPECT_LT(whole, kFiles);
    EXPECT_NE(qeltool::ReadOutput(errText).find("qelvan: interrupted after "), std::string::npos);
}
#endif

}  // namespace
