/*
 * Splits a text into byte spans and queues edits against them, leaving the text as it is until
 * Result() builds the output in one pass. Each edit is stored under a line number of the original
 * text, so no edit shifts the number that another one uses. AppendToSection() only works out a
 * line number and hands its lines to InsertAfter().
 */
#include "files/line_edits.h"

#include "ini/profile_reader.h"

#include <algorithm>
#include <array>

namespace qelvan {

// README of the reader tests: Lines.
bool IsReaderBlank(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 0x09 && u <= 0x0D) || u == 0x1A || u == 0x20;
}

namespace {

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

// Judges by a byte order mark in the first two bytes alone; shorter text gives "".
std::string UnwritableEncoding(std::string_view bytes) {
    if (bytes.size() >= 2) {
        const auto a = static_cast<unsigned char>(bytes[0]), b = static_cast<unsigned char>(bytes[1]);
        if (a == 0xFF && b == 0xFE)
            return "it is UTF-16 text (little-endian), which the tool cannot write";
        if (a == 0xFE && b == 0xFF) return "it is UTF-16 text (big-endian), which the tool cannot write";
    }
    return "";
}

// The spans are offsets, not views. "a\r\nb" gives {0, 1, 3} and {3, 4, 4}; a text that ends in a
// line end gets no empty line after it, and an empty text has no lines.
std::vector<LineSpan> SplitLines(std::string_view text) {
    std::vector<LineSpan> lines;
    for (std::size_t at = 0; at < text.size();) {
        LineSpan line;
        line.begin = at;
        line.end = std::min(text.find_first_of("\r\n", at), text.size());
        // compare() stops at the end of the text, so a CR as the very last byte is an end of one
        // byte.
        line.next = line.end == text.size()                ? line.end
                    : text.compare(line.end, 2, "\r\n") == 0 ? line.end + 2
                                                             : line.end + 1;
        lines.push_back(line);
        at = line.next;
    }
    return lines;
}

// lines_ is built from text_, the moved-in member, so text_ must stay declared before lines_.
LineEdits::LineEdits(std::string text) : text_(std::move(text)), lines_(SplitLines(text_)) {
    static const std::array<std::string, 3> kEnds = {"\n", "\r\n", "\r"};
    std::array<std::size_t, 3> count{}, first{};
    first.fill(std::string::npos);
    for (const Line& line : lines_) {
        const std::string_view end = std::string_view(text_).substr(line.end, line.next - line.end);
        if (end.empty()) continue;
        const std::size_t kind = end == "\n" ? 0 : end == "\r\n" ? 1 : 2;
        ++count[kind];
        if (first[kind] == std::string::npos) first[kind] = line.end;
    }
    std::size_t best = 0;
    // Two ends of each kind, the first CR LF at 5 and the first LF at 9, choose CR LF. Without any
    // end all counts are 0 and all firsts npos, so LF stays.
    for (std::size_t k = 1; k < 3; ++k)
        if (count[k] > count[best] || (count[k] == count[best] && first[k] < first[best])) best = k;
    end_ = kEnds[best];
}

std::string_view LineEdits::Ending(std::size_t i) const {
    const Line& l = lines_[i];
    return std::string_view(text_).substr(l.end, l.next - l.end);
}

// Works from the original content, so a second call for a line replaces the first. "RxId = 7 "
// with 12 becomes "RxId = 12 ": eq is 5, vb 7 and ve 8.
bool LineEdits::ReplaceValue(int line, std::string_view value) {
    if (line < 1 || line > Lines() || HasLineBreak(value)) return false;
    const Line& l = lines_[static_cast<std::size_t>(line - 1)];
    const std::string_view content = std::string_view(text_).substr(l.begin, l.end - l.begin);
    std::size_t b = 0;
    while (b < content.size() && IsReaderBlank(content[b])) ++b;
    if (b == content.size() || content[b] == ';') return false;
    // A '[' without a ']' after it does not make a header; such a line can still be an entry.
    if (content[b] == '[' && content.find(']', b) != std::string_view::npos) return false;
    const std::size_t eq = content.find('=', b);
    if (eq == std::string_view::npos) return false;
    // When only blanks follow the '=', vb reaches the end and the new value goes after them.
    std::size_t vb = eq + 1, ve = content.size();
    while (vb < ve && IsReaderBlank(content[vb])) ++vb;
    while (ve > vb && IsReaderBlank(content[ve - 1])) --ve;
    std::string replaced(content.substr(0, vb));
    replaced.append(value);
    replaced.append(content.substr(ve));
    values_[line] = std::move(replaced);
    return true;
}

bool LineEdits::RemoveLine(int line) {
    if (line < 1 || line > Lines()) return false;
    removed_.insert(line);
    return true;
}

bool LineEdits::InsertAfter(int line, const std::vector<std::string>& lines) {
    if (line < 0 || line > Lines()) return false;
    for (const std::string& l : lines)
        if (HasLineBreak(l)) return false;
    // An empty list must not be stored: Result() would still add an end to an unterminated last
    // line.
    if (lines.empty()) return true;
    std::vector<std::string>& at = inserts_[line];
    at.insert(at.end(), lines.begin(), lines.end());
    return true;
}

// The section is looked up in the original text, so insertions already queued are not seen.
// Comments and blank lines after the section's last entry end up below the new lines.
bool LineEdits::AppendToSection(std::string_view section, const std::vector<std::string>& lines) {
    if (lines.empty()) return true;
    qel::ProfileFile profile;
    profile.LoadFromMemory(text_.data(), text_.size());
    if (const qel::ProfileFile::Section* s = profile.FindSection(section))
        return InsertAfter(s->entries.empty() ? s->line : s->entries.back().line, lines);
    std::vector<std::string> added;
    if (Lines() > 0) added.emplace_back();
    added.push_back("[" + std::string(section) + "]");
    added.insert(added.end(), lines.begin(), lines.end());
    return !HasLineBreak(section) && InsertAfter(Lines(), added);
}

std::string LineEdits::Result() const {
    std::string out;
    out.reserve(text_.size());
    auto inserted = [&](int after) {
        const auto it = inserts_.find(after);
        if (it == inserts_.end()) return;
        // The end of the line before, or at the top that of the first line,
        // so that no new end joins an old one into one CR LF.
        std::string_view end = lines_.empty() ? std::string_view() : Ending(after == 0 ? 0 : after - 1);
        if (end.empty()) {
            if (after > 0) out += end_;  // the last line had no end
            end = end_;
        }
        for (const std::string& l : it->second) out.append(l).append(end);
    };
    inserted(0);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const auto value = values_.find(number);
        // Removal wins over a replaced value, but lines inserted after the removed line are still
        // written.
        if (removed_.count(number) != 0) {
            inserted(number);
            continue;
        }
        if (value != values_.end())
            out += value->second;
        else
            out.append(text_, lines_[i].begin, lines_[i].end - lines_[i].begin);
        out += Ending(i);
        inserted(number);
    }
    return out;
}

}  // namespace qelvan
