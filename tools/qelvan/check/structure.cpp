// The file's structure and encoding: what the reader never hands out.
#include "check/pass.h"

#include "files/line_edits.h"
#include "text.h"

namespace qelvan::checker {
namespace {

// The file's lines, without their ends, as the reader counts them.
std::vector<std::string_view> LineTexts(std::string_view bytes) {
    std::vector<std::string_view> lines;
    for (const LineSpan& line : qelvan::SplitLines(bytes))
        lines.push_back(bytes.substr(line.begin, line.end - line.begin));
    return lines;
}

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// A NUL byte ends a name where it stands, so a blank before it stays at
// the name's end; every read trims the names it asks for, so no read
// finds such a section or key. found is what a read of the name finds.
template <class Named>
bool Unreadable(const Named* found, std::string_view name) {
    return found == nullptr || found->name.size() != name.size();
}

}  // namespace

void StructurePass::Run() {
    CheckMark();
    CheckStructure();
}

// A UTF-8 byte-order mark before a section header on line 1: the
// library reads the three bytes as the start of the line, so the line is
// no header and the lines after it, up to the next header, belong to no
// section.
void StructurePass::CheckMark() {
    static constexpr std::string_view kMark = "\xEF\xBB\xBF";
    if (bytes_.substr(0, kMark.size()) != kMark) return;
    const std::vector<std::string_view> lines = LineTexts(bytes_);
    const std::string_view first = Trimmed(lines[0].substr(kMark.size()));
    const std::size_t close = first.rfind(']');
    if (first.empty() || first[0] != '[' || close == std::string_view::npos) return;
    const std::string name(Trimmed(first.substr(1, close - 1)));
    const int next = profile_.Sections().empty() ? static_cast<int>(lines.size()) + 1
                                                 : profile_.Sections().front().line;
    std::size_t keys = 0;
    for (int l = 2; l < next; ++l) {
        const std::string_view line = Trimmed(lines[static_cast<std::size_t>(l - 1)]);
        if (!line.empty() && line[0] != ';') ++keys;
    }
    std::string effect =
        "the file starts with a UTF-8 byte-order mark (the bytes EF BB BF), which the "
        "library, like the Windows profile functions, does not skip: line 1 reads as those "
        "bytes followed by " +
        Quoted(std::string(first)) +
        ", which is no section header, so the library does not see [" + name + "]";
    if (keys > 0)
        effect += ", and the " + Plural(keys, "key line", "key lines") + " after it (line" +
                  (next - 2 > 1 ? "s 2 to " + std::to_string(next - 1) : std::string(" 2")) +
                  ") belong to no section and are never read";
    if (profile_.FindSection(name) == nullptr) {
        hidden_ = name;
        if (NamesEqual(name, kReceivers)) effect += "; the catalogue has no receivers";
        if (NamesEqual(name, kManufacturers))
            effect += "; the catalogue has no manufacturers, and the home manufacturer id is 1";
    }
    Add(1, name, "", FindingKind::ByteOrderMark, effect,
        "save the file without the byte-order mark (as ANSI text, or UTF-8 without a "
        "signature)");
}

void StructurePass::ReportUnreadable(int line, const std::string& section, const std::string& key) {
    Add(line, section, key, key.empty() ? FindingKind::UnlistedSection : FindingKind::UnusedKey,
        std::string(key.empty() ? "the section's" : "the key's") + " name " +
            Quoted(key.empty() ? section : key) +
            " ends in a blank before a NUL byte, and reads trim the names they ask for, so "
            "no read finds this " +
            (key.empty() ? "section" : "line"),
        "remove the NUL byte from the line; the file may not be a text file");
}

void StructurePass::CheckStructure() {
    for (const Section& s : profile_.Sections()) {
        const Section* first = profile_.FindSection(s.name);
        const std::string name(s.name);
        if (Unreadable(first, s.name)) {
            ReportUnreadable(s.line, name, "");
            continue;
        }
        if (first != &s) {
            Add(s.line, name, "", FindingKind::DuplicateSection,
                "[" + name + "] appears again (first at line " + std::to_string(first->line) +
                    "); only the first is read, so the " +
                    Plural(s.entries.size(), "key here is", "keys here are") + " never read",
                "merge these keys into the [" + name + "] at line " +
                    std::to_string(first->line));
            continue;
        }
        // For each name, where it comes second: the line that a line
        // without '=' of that name hides.
        std::unordered_map<std::string, std::size_t> firstAt, secondAt;
        for (std::size_t i = 0; i < s.entries.size(); ++i) {
            const std::string folded = Folded(s.entries[i].name);
            if (!firstAt.emplace(folded, i).second) secondAt.emplace(folded, i);
        }
        for (const Entry& e : s.entries) {
            const std::string key(e.name);
            const Entry* winner = profile_.FindEntry(s.name, e.name);
            if (Unreadable(winner, e.name)) {
                ReportUnreadable(e.line, name, key);
            } else if (winner != &e) {
                Add(e.line, name, key, FindingKind::DuplicateKey,
                    "line " + std::to_string(winner->line) + " already gives " + Quoted(key) +
                        " in this section and the first one wins, so this line is never read",
                    "keep one " + Quoted(key) + " line in [" + name + "]");
            } else if (!e.hasValue) {  // a key then reads as missing
                std::string effect =
                    "a line without '=' gives no value: the library reads its default for " +
                    Quoted(key);
                const auto hidden = secondAt.find(Folded(e.name));
                if (hidden != secondAt.end())
                    effect += ", and the " + Quoted(key) + " line " +
                              std::to_string(s.entries[hidden->second].line) +
                              " is hidden by it";
                Add(e.line, name, key, FindingKind::NoValueLine, effect,
                    "write " + Quoted(key + "=<value>") + " or delete the line");
            }
        }
    }
}

}  // namespace qelvan::checker
