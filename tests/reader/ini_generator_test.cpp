// The generator behind the random comparison with the system's profile
// functions: a seed must give the same file wherever it runs (a reported
// seed is the only way back to a failing file), the normal run must reach
// every feature the comparison relies on and none it leaves out, and the
// portable reader must stay inside its buffers on every generated file.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "ini/profile_reader.h"
#include "reader/ini_generator.h"

namespace {

using qel::ProfileFile;
using qel::test::GeneratedIni;
using qel::test::GeneratedRead;
using qel::test::GenerateIni;

// Two reads count as the same when DescribeRead gives the same text for both, so a mismatch is one
// that would also show in a failure message. The sizes are compared first because the loop uses
// one index for both vectors.
bool SameReads(const GeneratedIni& a, const GeneratedIni& b) {
    if (a.reads.size() != b.reads.size()) return false;
    for (std::size_t i = 0; i < a.reads.size(); ++i) {
        if (qel::test::DescribeRead(a.reads[i]) != qel::test::DescribeRead(b.reads[i]))
            return false;
    }
    return true;
}

TEST(IniGenerator, SeedDecidesFileAndReads) {
    // Seed 7 is generated twice to show that nothing carries over from one call to the next. Seed
    // 8 stands for the neighbouring seed that a run takes next; if it gave the same bytes, a run
    // would compare one file again and again.
    const GeneratedIni first = GenerateIni(7), again = GenerateIni(7), next = GenerateIni(8);
    EXPECT_EQ(first.bytes, again.bytes);
    EXPECT_TRUE(SameReads(first, again));
    EXPECT_NE(first.bytes, next.bytes);
}

TEST(IniGenerator, EscapedBytesReadBackAsCLiterals) {
    // The NUL is appended as a char, because a literal passed as a C string would end at it. A C
    // hex escape swallows every hex digit that follows, so the expected text closes and reopens
    // the literal after \x00 before '1' and after \xE9 before 'b'. The final \x1F has nothing
    // behind it and needs no break.
    EXPECT_EQ(qel::test::EscapeBytes(std::string("[s]\r\nk=\"a\\\"") + '\0' + '1' + '\xE9' + 'b' +
                                     '\x1F'),
              "[s]\\r\\nk=\\\"a\\\\\\\"\\x00\" \"1\\xE9\" \"b\\x1F");
}

// What the normal run must contain for the comparison to mean something.
struct Coverage {
    // CountFile adds to these counters, so one Coverage carries the totals of a whole run. A
    // feature counts as covered once its counter is above zero.
    int crlf = 0, lf = 0, cr = 0, nul = 0, high = 0, semicolonLine = 0, hashKey = 0;
    int openHeader = 0, textAfterHeader = 0, noEquals = 0, emptyValue = 0, quoted = 0;
    // The two length counters don't overlap: a value of 127 characters goes to over29 and one of
    // 128 to over127. With its terminator the first still fills a 128-byte buffer exactly, while
    // the second no longer fits.
    int over127 = 0, over29 = 0, duplicateKey = 0, duplicateSection = 0;
    int size20 = 0, size128 = 0, intReads = 0, found = 0, foundRecased = 0, foundPadded = 0;
    int missingSection = 0, missingKey = 0, noValueHit = 0, foundInWide = 0;
    // The order of the slots is shared with the defs arrays in CountFile and the labels in the
    // features table; change all three together.
    int defaults[5] = {};     // "", ".", "Yes", "Unknown", "000"
    int intDefaults[3] = {};  // 255, 0, 1
    // Cases the comparison leaves out; each must stay at zero.
    int byteOrderMark = 0, semicolonKeyAsked = 0, emptySectionAsked = 0, nulInName = 0;
};

// Folds ASCII letters only and leaves bytes from 0x80 up as they are, so the result doesn't depend
// on the locale.
bool FoldedEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Every byte up to 0x20 is a blank here, NUL and tab included. The casts matter where char is
// signed: 0xE9 would be negative and be stripped as a blank. The result points into the caller's
// text and must not outlive it.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
    return s;
}

void CountFile(const GeneratedIni& ini, Coverage& c) {
    const std::string& b = ini.bytes;
    for (std::size_t i = 0; i < b.size(); ++i) {
        // A CR LF pair is counted once, at its CR, and the LF test below skips an LF that follows
        // a CR. So "\r\r\n" adds one to cr and one to crlf, and nothing to lf.
        if (b[i] == '\r') (i + 1 < b.size() && b[i + 1] == '\n') ? ++c.crlf : ++c.cr;
        if (b[i] == '\n' && (i == 0 || b[i - 1] != '\r')) ++c.lf;
        c.nul += b[i] == '\0';
        c.high += static_cast<unsigned char>(b[i]) >= 0x80;
    }
    // compare shortens its range to what the file holds, so a file shorter than the mark simply
    // compares unequal.
    c.byteOrderMark += b.compare(0, 3, "\xEF\xBB\xBF") == 0 || b.compare(0, 2, "\xFF\xFE") == 0 ||
                       b.compare(0, 2, "\xFE\xFF") == 0;
    // Line by line, with the reader's own blanks at both ends.
    std::size_t pos = 0;
    while (pos < b.size()) {
        // CR and LF each end a line, so a CR LF pair leaves an empty piece between them, which is
        // skipped below. After the last line pos lies beyond the end and the loop stops.
        std::size_t end = b.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = b.size();
        const std::string_view line = Trimmed(std::string_view(b).substr(pos, end - pos));
        pos = end + 1;
        if (line.empty()) continue;
        if (line[0] == ';') ++c.semicolonLine;
        if (line[0] == '#') ++c.hashKey;
        if (line[0] == '[') {
            // The last ']' decides: "[a] x" has text after the header, "[a]b]" has not. Blanks at
            // the end were trimmed already and don't count as text.
            const std::size_t close = line.rfind(']');
            if (close == std::string_view::npos)
                ++c.openHeader;
            else if (close + 1 < line.size())
                ++c.textAfterHeader;
        }
    }

    ProfileFile file;
    file.LoadFromMemory(b.data(), b.size());
    const auto& sections = file.Sections();
    for (std::size_t s = 0; s < sections.size(); ++s) {
        // Counts pairs, not names: three sections of one name add 0 + 1 + 2 = 3. Duplicate keys
        // below are counted the same way, within one section.
        for (std::size_t t = 0; t < s; ++t)
            c.duplicateSection +=
                !sections[s].name.empty() && FoldedEqual(sections[s].name, sections[t].name);
        const auto& entries = sections[s].entries;
        for (std::size_t e = 0; e < entries.size(); ++e) {
            const ProfileFile::Entry& entry = entries[e];
            c.noEquals += !entry.hasValue;
            // hasValue separates "k=" from a bare "k", which noEquals has counted.
            c.emptyValue += entry.hasValue && entry.value.empty();
            c.quoted +=
                entry.value.size() >= 2 && (entry.value[0] == '"' || entry.value[0] == '\'');
            c.over127 += entry.value.size() > 127;
            c.over29 += entry.value.size() > 29 && entry.value.size() <= 127;
            for (std::size_t f = 0; f < e; ++f)
                c.duplicateKey += FoldedEqual(entry.name, entries[f].name);
        }
    }

    for (const GeneratedRead& read : ini.reads) {
        c.nulInName += read.section.find('\0') != std::string::npos ||
                       read.key.find('\0') != std::string::npos ||
                       read.def.find('\0') != std::string::npos;
        c.emptySectionAsked += Trimmed(read.section).empty();
        // The empty test must come first, since an empty view has no character 0. A blank key is
        // counted here too, as it is also left out of the comparison.
        c.semicolonKeyAsked += Trimmed(read.key).empty() || Trimmed(read.key)[0] == ';';
        if (read.kind == GeneratedRead::Kind::kInt) {
            ++c.intReads;
            const int defs[] = {255, 0, 1};
            for (int d = 0; d < 3; ++d) c.intDefaults[d] += read.intDef == defs[d];
        } else {
            c.size20 += read.size == 20;
            c.size128 += read.size == 128;
            const char* defs[] = {"", ".", "Yes", "Unknown", "000"};
            for (int d = 0; d < 5; ++d) c.defaults[d] += read.def == defs[d];
        }
        const ProfileFile::Section* section = file.FindSection(read.section);
        const ProfileFile::Entry* entry = file.FindEntry(read.section, read.key);
        // Each read ends in one of four outcomes: no section, no key, a line without '=', or a
        // value found. The last branch uses section without a test of its own, relying on
        // FindEntry finding an entry only where FindSection finds its section.
        c.missingSection += section == nullptr;
        c.missingKey += section != nullptr && entry == nullptr;
        c.noValueHit += entry != nullptr && !entry->hasValue;
        if (entry && entry->hasValue) {
            ++c.found;
            // The reader searches a section of more than 64 entries through
            // a table of its own.
            c.foundInWide += section->entries.size() > 64;
            // The asked names are trimmed before comparing, so a difference in blanks alone is
            // left to foundPadded and what remains here is case.
            c.foundRecased +=
                section->name != Trimmed(read.section) || entry->name != Trimmed(read.key);
            c.foundPadded += Trimmed(read.section).size() != read.section.size() ||
                             Trimmed(read.key).size() != read.key.size();
        }
    }
}

TEST(IniGenerator, NormalRunCoversWhatTheComparisonNeeds) {
    Coverage c;
    int reads = 0;
    // Uses the fixed default run, not the one from the environment, so that a short run for a
    // single seed can't fail for lack of coverage.
    for (int i = 0; i < qel::test::kDefaultDiffCount; ++i) {
        const GeneratedIni ini =
            GenerateIni(qel::test::kDefaultDiffSeed + static_cast<unsigned>(i));
        // Integer reads are included in this total. At 40 reads a file, 200 files make 8000 reads,
        // of which more than 2000 must find a value.
        reads += static_cast<int>(ini.reads.size());
        CountFile(ini, c);
    }
    const struct {
        const char* what;
        int count;
    } features[] = {
        {"CR LF line ends", c.crlf},
        {"lone LF line ends", c.lf},
        {"lone CR line ends", c.cr},
        {"NUL bytes", c.nul},
        {"bytes from 0x80 up", c.high},
        {"';' lines", c.semicolonLine},
        {"'#' lines", c.hashKey},
        {"'[' lines without ']'", c.openHeader},
        {"text after ']'", c.textAfterHeader},
        {"lines without '='", c.noEquals},
        {"empty values", c.emptyValue},
        {"quoted values", c.quoted},
        {"values beyond 127 characters", c.over127},
        {"values of 30 to 127", c.over29},
        {"duplicate keys", c.duplicateKey},
        {"duplicate sections", c.duplicateSection},
        {"reads of size 20", c.size20},
        {"reads of size 128", c.size128},
        {"integer reads", c.intReads},
        {"default \"\"", c.defaults[0]},
        {"default \".\"", c.defaults[1]},
        {"default \"Yes\"", c.defaults[2]},
        {"default \"Unknown\"", c.defaults[3]},
        {"default \"000\"", c.defaults[4]},
        {"integer default 255", c.intDefaults[0]},
        {"integer default 0", c.intDefaults[1]},
        {"integer default 1", c.intDefaults[2]},
        {"reads of a missing section", c.missingSection},
        {"reads of a missing key", c.missingKey},
        {"reads of a line without '='", c.noValueHit},
        {"reads found with other case", c.foundRecased},
        {"reads found with blanks around", c.foundPadded},
        {"reads found in a wide section", c.foundInWide},
    };
    // EXPECT rather than ASSERT, so one run names all the features that are missing.
    for (const auto& f : features) EXPECT_GT(f.count, 0) << f.what;
    // Most of the comparison is worth little if few reads reach a value.
    EXPECT_GT(c.found, reads / 4) << c.found << " of " << reads << " reads find a value";

    EXPECT_EQ(c.byteOrderMark, 0);
    EXPECT_EQ(c.semicolonKeyAsked, 0);
    EXPECT_EQ(c.emptySectionAsked, 0);
    EXPECT_EQ(c.nulInName, 0);
}

// Every read of every generated file into a heap buffer of exactly the size
// passed (so that AddressSanitizer sees one byte too many), answered with a
// terminated text as long as the return value says.
TEST(IniGenerator, ReaderStaysInsideItsBuffers) {
    const qel::test::DiffRun run = qel::test::DiffRunFromEnvironment();
    for (int i = 0; i < run.count; ++i) {
        const GeneratedIni ini = GenerateIni(run.seed + static_cast<std::uint64_t>(i));
        ProfileFile file;
        file.LoadFromMemory(ini.bytes.data(), ini.bytes.size());
        for (const GeneratedRead& read : ini.reads) {
            if (read.kind == GeneratedRead::Kind::kInt) {
                (void)file.GetInt(read.section.c_str(), read.key.c_str(), read.intDef);
                // An integer read fills no buffer, so there is nothing to check beyond the call
                // itself running cleanly under the sanitizer.
                continue;
            }
            // A std::string would not do here: its own terminator gives it a spare byte, which
            // would hide a write one past the end.
            const auto out = std::make_unique<char[]>(static_cast<std::size_t>(read.size));
            const int ret = file.GetString(read.section.c_str(), read.key.c_str(), read.def.c_str(),
                                           out.get(), read.size);
            // The range is checked before the length. For a size of 20, ret may be at most 19,
            // leaving room for the terminator, and strlen must agree with it, so no NUL may stand
            // inside the returned text.
            ASSERT_TRUE(ret >= 0 && ret < read.size &&
                        std::strlen(out.get()) == static_cast<std::size_t>(ret))
                << "seed " << ini.seed << ": " << qel::test::DescribeRead(read) << " returned "
                << ret;
        }
    }
}

// The library reads through a cursor that keeps the last section split, over
// a reader that keeps only what reads need; over every generated file and its
// run of reads (sections asked again, other sections in between) it must
// answer exactly as the reader that keeps the whole structure.
TEST(IniGenerator, CursorAnswersLikeTheReader) {
    const qel::test::DiffRun run = qel::test::DiffRunFromEnvironment();
    for (int i = 0; i < run.count; ++i) {
        const GeneratedIni ini = GenerateIni(run.seed + static_cast<std::uint64_t>(i));
        ProfileFile whole;
        whole.LoadFromMemory(ini.bytes.data(), ini.bytes.size());
        ProfileFile lean;
        lean.LoadFromMemory(ini.bytes.data(), ini.bytes.size(), ProfileFile::Keep::ReadsOnly);
        // One cursor serves all reads of a file, since the section it keeps from one read to the
        // next is what is being tested. A new cursor for each read would never reuse it.
        ProfileFile::Cursor cursor(lean);
        for (const GeneratedRead& read : ini.reads) {
            const char* section = read.section.c_str();
            const char* key = read.key.c_str();
            if (read.kind == GeneratedRead::Kind::kInt) {
                ASSERT_EQ(cursor.GetInt(section, key, read.intDef),
                          whole.GetInt(section, key, read.intDef))
                    << "seed " << ini.seed << ": " << qel::test::DescribeRead(read);
                continue;
            }
            // Both buffers start with the same filler and are compared whole, not just up to the
            // terminator. For a 5-character answer in 20 bytes, the 14 bytes behind the terminator
            // must match too, so a stray write by one reader shows.
            std::string a(static_cast<std::size_t>(read.size), '\x5A'), b = a;
            const int ra = cursor.GetString(section, key, read.def.c_str(), &a[0], read.size);
            const int rb = whole.GetString(section, key, read.def.c_str(), &b[0], read.size);
            ASSERT_TRUE(ra == rb && a == b)
                << "seed " << ini.seed << ": " << qel::test::DescribeRead(read);
        }
    }
}

}  // namespace
