// Edits of a text file's bytes by line that keep every other byte, with the
// lines counted and the sections found as the library's INI reader does.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qelvan {

// Why the file's bytes cannot be edited by line and written back in the
// file's own encoding ("it is UTF-16 text ..."), or "" when they can.
std::string UnwritableEncoding(std::string_view bytes);

// The reader's blanks within a line, which it trims around names and
// values: tab, LF, VT, FF, CR, space and ^Z.
bool IsReaderBlank(char c);

// A line of a text as the library's reader counts lines: CR LF, LF and a
// lone CR each end one, and the last line may have no end.
struct LineSpan {
    std::size_t begin = 0, end = 0;  // the content: text[begin, end)
    std::size_t next = 0;            // after its end
};
std::vector<LineSpan> SplitLines(std::string_view text);

// A set of edits of one text, applied together. Lines are numbered from 1 as
// the reader numbers them: CR LF, LF and a lone CR each end a line, and the
// last line may have no end. Every edit names lines of the original text;
// an edit that cannot be made returns false and changes nothing.
class LineEdits {
public:
    // text: bytes for which UnwritableEncoding gives "".
    explicit LineEdits(std::string text);

    int Lines() const { return static_cast<int>(lines_.size()); }
    // The end new lines take where no line decides: the file's most common
    // line end (the first of equals), LF when it has none.
    const std::string& End() const { return end_; }

    // Replaces the value of the entry on line: the text after its first '='
    // without the blanks around it, which stay. False for a line without
    // '=', a comment or header line, or a value with a CR or LF.
    bool ReplaceValue(int line, std::string_view value);
    // Removes the line with its end. False when line is out of range.
    bool RemoveLine(int line);
    // Inserts lines (given without ends) after line, 0 for the top of the
    // file. They take the end of the line they follow (at the top: of the
    // first line); a last line without an end first gets End(). False when
    // a line holds a CR or LF or line is out of range.
    bool InsertAfter(int line, const std::vector<std::string>& lines);
    // Appends lines to the first section of that name as the reader finds
    // it: after its last entry, or after its header when it has none. A file
    // without the section gets a blank line, the header and the lines at
    // its end.
    bool AppendToSection(std::string_view section, const std::vector<std::string>& lines);

    // The text with every edit made; insertions after one line in the order
    // they were asked for.
    std::string Result() const;

private:
    using Line = LineSpan;
    std::string_view Ending(std::size_t i) const;  // of lines_[i]

    std::string text_;
    std::vector<Line> lines_;
    std::string end_;
    std::map<int, std::string> values_;               // line -> the whole new content
    std::set<int> removed_;
    std::map<int, std::vector<std::string>> inserts_;  // after line -> lines
};

}  // namespace qelvan
