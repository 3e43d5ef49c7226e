// Line edits: each edit on files of every line end, with and without a final
// end, comments and blank lines; where the reader finds what was added; and
// the edits that cannot be made.
#include "files/line_edits.h"
#include "ini/profile_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using qelvan::LineEdits;

// One row of the edit table. The edit is a callable, so a row can chain several calls with && and
// still answer one bool; expected is the whole text afterwards, compared byte for byte.
struct Case {
    const char* what;
    std::string text;
    std::function<bool(LineEdits&)> edit;
    std::string expected;
};

// The lambda copies section and lines, so a row keeps its arguments after this call returns; the
// edit runs only when the loop hands it a LineEdits.
std::function<bool(LineEdits&)> Append(std::string section, std::vector<std::string> lines) {
    return [=](LineEdits& e) { return e.AppendToSection(section, lines); };
}
// Line numbers count from 1, and 0 is the place before the first line. They mean lines of the text
// as loaded: an earlier insertion does not shift a later one.
std::function<bool(LineEdits&)> Insert(int line, std::vector<std::string> lines) {
    return [=](LineEdits& e) { return e.InsertAfter(line, lines); };
}
std::function<bool(LineEdits&)> Replace(int line, std::string value) {
    return [=](LineEdits& e) { return e.ReplaceValue(line, value); };
}

TEST(LineEdits, EditsFollowTheReadersLinesAndKeepEveryOtherByte) {
    // New lines take the end the text uses most. In "CR CR LF is two ends" CR and CR LF occur
    // three times each and CR, which comes first, wins: n=3 gets a lone CR and lands between the
    // two ends that follow k=1.
    const std::vector<Case> cases = {
        {"LF", "[A]\nk=1\n[B]\nx=2\n", Append("A", {"n=3"}), "[A]\nk=1\nn=3\n[B]\nx=2\n"},
        {"CRLF", "[A]\r\nk=1\r\n[B]\r\nx=2\r\n", Append("A", {"n=3"}), "[A]\r\nk=1\r\nn=3\r\n[B]\r\nx=2\r\n"},
        {"lone CR", "[A]\rk=1\r[B]\rx=2\r", Append("A", {"n=3"}), "[A]\rk=1\rn=3\r[B]\rx=2\r"},
        {"a stray CR ends a line", "; a\rb\n[A]\nk=1\n[B]\n", Append("A", {"n=3"}),
         "; a\rb\n[A]\nk=1\nn=3\n[B]\n"},
        {"CR CR LF is two ends", "[A]\r\r\nk=1\r\r\n[B]\r\r\n", Append("A", {"n=3"}),
         "[A]\r\r\nk=1\rn=3\r\r\n[B]\r\r\n"},
        {"no final end", "[A]\nk=1", Append("A", {"n=3", "m=4"}), "[A]\nk=1\nn=3\nm=4\n"},
        {"no final end, CRLF", "[A]\r\nk=1", Append("A", {"n=3"}), "[A]\r\nk=1\r\nn=3\r\n"},
        {"no final end, lone CR", "[A]\rk=1", Insert(2, {"n=3"}), "[A]\rk=1\rn=3\r"},
        {"comments and blanks after the last entry", "[A]\nk=1\n; note\n\n[B]\n", Append("A", {"n=3"}),
         "[A]\nk=1\nn=3\n; note\n\n[B]\n"},
        {"a section of comments only", "[A]\n; c\n[B]\n", Append("A", {"n=3"}), "[A]\nn=3\n; c\n[B]\n"},
        {"the first section of a name, case folded", "[a]\nk=1\n[A]\nj=2\n", Append(" A ", {"n=3"}),
         "[a]\nk=1\nn=3\n[A]\nj=2\n"},
        {"a missing section at the end", "[A]\r\nk=1\r\n", Append("C", {"n=3"}),
         "[A]\r\nk=1\r\n\r\n[C]\r\nn=3\r\n"},
        {"a missing section, no final end", "[A]\rk=1", Append("C", {"n=3"}), "[A]\rk=1\r\r[C]\rn=3\r"},
        {"a missing section of an empty file", "", Append("C", {"n=3"}), "[C]\nn=3\n"},
        {"nothing to append", "[A]\nk=1", Append("C", {}), "[A]\nk=1"},
        // The file's ends are mostly CR; a CR before the first line's LF
        // would make one CR LF of the two.
        {"at the top", "\n[A]\rk=1\r", Insert(0, {"; top"}), "; top\n\n[A]\rk=1\r"},
        {"two insertions after one line, in order",
         "[A]\nk=1\n", [](LineEdits& e) { return e.InsertAfter(1, {"a=1"}) && e.InsertAfter(1, {"b=2"}); },
         "[A]\na=1\nb=2\nk=1\n"},
        {"a value, the blanks around it kept", "[A]\r\nk =  old \t\r\nj=2", Replace(2, "new"),
         "[A]\r\nk =  new \t\r\nj=2"},
        {"an empty value; a second '=' is in the value", "[A]\nk=\nj=a=b\n",
         [](LineEdits& e) { return e.ReplaceValue(2, "v") && e.ReplaceValue(3, "c"); }, "[A]\nk=v\nj=c\n"},
        {"a value and lines after it", "[A]\rk=1\r",
         [](LineEdits& e) { return e.ReplaceValue(2, "2") && e.InsertAfter(2, {"n=3"}); }, "[A]\rk=2\rn=3\r"},
    };
    // A refused edit stops the test at ASSERT_TRUE, and the trace names the row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineEdits edits(c.text);
        ASSERT_TRUE(c.edit(edits));
        EXPECT_EQ(edits.Result(), c.expected);
    }
}

// What AppendToSection adds is read in that section, on the line expected.
TEST(LineEdits, TheReaderFindsWhatWasAppended) {
    // Three shapes: a stray CR above the section, which shifts the line numbers; a last section
    // without a final end; and a section that holds nothing but a blank line.
    for (const std::string& text : {std::string("; x\ry\n[A]\nk=1\n[B]\n"), std::string("[B]\r[A]\rk=1"),
                                    std::string("[A]\r\n\r\n[B]\r\nn=0\r\n")}) {
        SCOPED_TRACE(text);
        LineEdits edits(text);
        ASSERT_TRUE(edits.AppendToSection("A", {"n=3"}));
        const std::string result = edits.Result();
        qel::ProfileFile profile;
        profile.LoadFromMemory(result.data(), result.size());
        char value[8];
        // The answer is the length of the value read, 1 for "3".
        EXPECT_EQ(profile.GetString("A", "n", "", value, sizeof value), 1);
        EXPECT_STREQ(value, "3");
        // Lines() still counts the loaded text after an edit, so the result is parsed afresh:
        // "[B]\r[A]\rk=1" has 3 lines and its result 4.
        EXPECT_EQ(LineEdits(result).Lines(), edits.Lines() + 1);
    }
}

TEST(LineEdits, LinesAndTheFilesOwnEnd) {
    // A final end opens no further line, so "a\n\n" is 2 lines. "a\r\rb\r\n" has two CR and one CR
    // LF: 3 lines, and the end is CR. A text without any line end gets LF.
    for (const auto& [text, lines, end] : std::vector<std::tuple<std::string, int, std::string>>{
             {"", 0, "\n"},
             {"a", 1, "\n"},
             {"a\n\n", 2, "\n"},
             {"a\rb\r\nc\r\n", 3, "\r\n"},
             {"a\rb\n", 2, "\r"},  // equals: the first
             {"a\r\rb\r\n", 3, "\r"},
         }) {
        SCOPED_TRACE(text);
        const LineEdits edits(text);
        EXPECT_EQ(edits.Lines(), lines);
        EXPECT_EQ(edits.End(), end);
    }
}

TEST(LineEdits, EditsThatCannotBeMadeChangeNothing) {
    // Five lines: a comment, a header, an entry, a line without '=' and an unclosed header. The
    // last valid number is 5, so 6 is the first past the end.
    const std::string text = "; c\n[A]\nk=1\nno value\n[B=1\n";
    const std::vector<std::pair<const char*, std::function<bool(LineEdits&)>>> cases = {
        {"a comment's value", Replace(1, "x")},
        {"a header's value", Replace(2, "x")},
        {"a line without '='", Replace(4, "x")},
        {"line 0", Replace(0, "x")},
        {"past the last line", Replace(6, "x")},
        {"a value with a line end", Replace(3, "x\ry")},
        {"lines with a line end", Insert(1, {"a=1", "b\n"})},
        {"after a line past the last", Insert(6, {"a=1"})},
        {"before line 0", Insert(-1, {"a=1"})},
        {"a section name with a line end", Append("C\r", {"a=1"})},
    };
    // Each row starts from fresh edits, and a refusal must be all or nothing: of {"a=1", "b\n"}
    // the first line is fine, yet it must not go in when the second is refused.
    for (const auto& [what, edit] : cases) {
        SCOPED_TRACE(what);
        LineEdits edits(text);
        EXPECT_FALSE(edit(edits));
        EXPECT_EQ(edits.Result(), text);
    }
    // A '[' without ']' starts no section: its line is an entry line.
    LineEdits edits(text);
    EXPECT_TRUE(edits.ReplaceValue(5, "x"));
    EXPECT_EQ(edits.Result(), "; c\n[A]\nk=1\nno value\n[B=x\n");
}

TEST(LineEdits, OnlyUtf16IsUnwritable) {
    // The length is passed because the text holds NUL bytes, at which a plain literal would be cut
    // off.
    EXPECT_NE(qelvan::UnwritableEncoding(std::string("\xFF\xFE[\0A\0]\0", 8)).find("UTF-16"), std::string::npos);
    EXPECT_NE(qelvan::UnwritableEncoding("\xFE\xFF\0[").find("UTF-16"), std::string::npos);
    // An empty answer means the text can be written. A lone 0xFF is only half of a UTF-16 mark,
    // and neither a UTF-8 mark nor a byte that is not valid UTF-8 stands in the way.
    for (const std::string& text : {std::string(), std::string("\xFF"), std::string("\xEF\xBB\xBF[A]\n"),
                                    std::string("[A]\nk=\xE9\n")})
        EXPECT_EQ(qelvan::UnwritableEncoding(text), "") << text;
}

}  // namespace
