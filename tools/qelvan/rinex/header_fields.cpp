/*
 * Reads and rewrites fixed columns of RINEX header lines, driven by one table of fields. The
 * option parsers turn user text into field ids and FieldWrites, with WriteOf checking that each
 * value fits its columns. ReadFields and WriteFields both locate lines through HeaderLines, which
 * records byte offsets into the text it was given. WriteFields first collects its changes against
 * those original offsets and applies them to a copy at the end, so the input text is not altered.
 */
#include "rinex/header_fields.h"

#include "rinex/rinex_header.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace qelvan {
namespace {

// Counted from 0: a line's content is columns 1-60 and its label starts in column 61.
constexpr std::size_t kLabelColumn = 60;
constexpr std::size_t kLineWidth = 80;

// The entries must stay in the order of FieldId, because FieldOf, ReadFields and ParseFieldList
// use an id's value as its index here. The two numbers are a 0-based start and a width: 20, 20 is
// columns 21-40.
const std::array<HeaderField, kFieldCount> kFields = {{
    {FieldId::kMarkerNumber, "marker number", "marker", "MARKER NUMBER", 0, 20, FieldForm::kText,
     "section 1: IERS DOMES Number"},
    {FieldId::kReceiverNumber, "receiver number", "receiver", "REC # / TYPE / VERS", 0, 20, FieldForm::kText,
     "section 3: Serial Number"},
    {FieldId::kReceiverType, "receiver type", "receiver", "REC # / TYPE / VERS", 20, 20, FieldForm::kText,
     "section 3: Receiver Type"},
    {FieldId::kReceiverVersion, "receiver version", "receiver", "REC # / TYPE / VERS", 40, 20, FieldForm::kText,
     "section 3: Firmware Version"},
    {FieldId::kAntennaNumber, "antenna number", "antenna", "ANT # / TYPE", 0, 20, FieldForm::kText,
     "section 4: Serial Number"},
    {FieldId::kAntennaType, "antenna type", "antenna", "ANT # / TYPE", 20, 16, FieldForm::kText,
     "section 4: Antenna Type, columns 1-16"},
    {FieldId::kAntennaRadome, "antenna radome", "antenna", "ANT # / TYPE", 36, 4, FieldForm::kText,
     "section 4: Antenna Radome Type, else Antenna Type columns 17-20"},
    {FieldId::kAntennaDelta, "antenna delta", "antenna", "ANTENNA: DELTA H/E/N", 0, 42, FieldForm::kNumbers,
     "section 4: Marker->ARP Up, East and North Ecc."},
}};

// The lines a field may need added, each after the line that comes before
// it in the standard's order.
struct AddedLine {
    const char* label;
    const char* after;
};
// The second label of each pair is the line that must exist for the first to be added. A label
// without an entry here cannot be added, and its absence from the header is an error.
constexpr AddedLine kAddable[] = {{"MARKER NUMBER", "MARKER NAME"}, {"ANTENNA: DELTA H/E/N", "ANT # / TYPE"}};

// Where a header line is in the text.
struct LineAt {
    std::size_t begin = 0;  // its first byte
    std::size_t end = 0;    // after its last byte before the line end
    std::size_t next = 0;   // after the line end
    int number = 0;
};

// The labels whose lines the fields are in or are added after.
constexpr const char* kLabels[] = {"MARKER NAME", "MARKER NUMBER", "REC # / TYPE / VERS", "ANT # / TYPE",
                                   "ANTENNA: DELTA H/E/N"};
// A label used in kFields or kAddable must be listed above too: Find gives nullptr for one that is
// not, just as if the header lacked the line.
constexpr std::size_t kLabelCount = sizeof kLabels / sizeof kLabels[0];

// The first line of each of kLabels in the header, up to END OF HEADER.
class HeaderLines {
public:
    explicit HeaderLines(std::string_view text) {
        std::size_t begin = 0;
        for (int number = 1; begin < text.size(); ++number) {
            std::size_t end = text.find('\n', begin);
            // On a last line without '\n', next and end are both the end of the text, which also
            // ends the loop.
            const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
            if (end == std::string_view::npos) end = text.size();
            std::size_t contentEnd = end;
            // A '\r' before the '\n' belongs to the line end, so replacing a line's content leaves
            // CRLF files with their line ends.
            if (contentEnd > begin && text[contentEnd - 1] == '\r') --contentEnd;
            const std::string_view label = HeaderLabel(text.substr(begin, contentEnd - begin));
            // Lines after the header are not looked at, so data that happens to resemble a label
            // is not taken for one.
            if (label == "END OF HEADER") break;
            for (std::size_t i = 0; i < kLabelCount; ++i)
                if (!found_[i] && label == kLabels[i]) {
                    // Once a label is found its later lines are passed over, so reading and
                    // writing both use its first occurrence.
                    found_[i] = true;
                    at_[i] = LineAt{begin, contentEnd, next, number};
                }
            begin = next;
        }
    }
    // The line of label; nullptr when the header has none.
    const LineAt* Find(std::string_view label) const {
        for (std::size_t i = 0; i < kLabelCount; ++i)
            if (label == kLabels[i]) return found_[i] ? &at_[i] : nullptr;
        return nullptr;
    }

private:
    std::array<LineAt, kLabelCount> at_{};
    std::array<bool, kLabelCount> found_{};
};

std::string Padded(std::string_view s, std::size_t width) {
    // Cuts as well as pads; a caller that must not lose characters checks the length first, as
    // WriteFields does.
    std::string out(s.substr(0, std::min(s.size(), width)));
    out.resize(width, ' ');
    return out;
}

std::string_view Columns(std::string_view line, std::size_t from, std::size_t width) {
    // A line that ends before the column gives empty text; substr would throw for a start beyond
    // the end.
    if (from >= line.size()) return {};
    return line.substr(from, std::min(width, line.size() - from));
}

}  // namespace

const std::array<HeaderField, kFieldCount>& HeaderFields() { return kFields; }

const HeaderField& FieldOf(FieldId id) { return kFields[static_cast<std::size_t>(id)]; }

std::string OptionName(const HeaderField& field) {
    std::string name = field.name;
    std::replace(name.begin(), name.end(), ' ', '-');
    return name;
}

std::optional<std::vector<FieldId>> ParseFieldList(const std::string& list, std::string* error) {
    // An empty list starts with each field chosen and skips the loop below.
    std::vector<bool> chosen(kFieldCount, list.empty());
    std::size_t at = 0;
    // The bound is <= so that the empty item after a trailing comma is still seen: "receiver," is
    // refused for its item '' instead of passing as "receiver".
    while (!list.empty() && at <= list.size()) {
        std::size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        const std::string item(Trim(std::string_view(list).substr(at, comma - at)));
        bool known = false;
        for (const HeaderField& f : kFields)
            if (item == f.group || item == OptionName(f)) {
                chosen[static_cast<std::size_t>(f.id)] = true;
                known = true;
            }
        if (!known) {
            std::string names;
            for (const HeaderField& f : kFields)
                if (names.find(f.group) == std::string::npos) names += std::string(names.empty() ? "" : ", ") + f.group;
            for (const HeaderField& f : kFields) names += ", " + OptionName(f);
            *error = "--fields: '" + item + "' is not a field (they are " + names + ")";
            return std::nullopt;
        }
        at = comma + 1;
    }
    std::vector<FieldId> ids;
    // Collecting from the table gives the ids in table order and once each, however the list
    // orders or repeats them: "receiver-type,receiver" gives the three receiver fields.
    for (const HeaderField& f : kFields)
        if (chosen[static_cast<std::size_t>(f.id)]) ids.push_back(f.id);
    return ids;
}

std::optional<std::array<double, 3>> ReadNumbers(std::string_view value) {
    std::string s(value);
    // Commas become blanks, which strtod skips before a number, so both separators read alike.
    std::replace(s.begin(), s.end(), ',', ' ');
    std::array<double, 3> numbers{};
    const char* p = s.c_str();
    for (double& n : numbers) {
        char* end = nullptr;
        n = std::strtod(p, &end);
        // end == p means no number was there, as when only two are given. The finite test refuses
        // "inf" and "nan", which strtod accepts.
        if (end == p || !std::isfinite(n)) return std::nullopt;
        p = end;
    }
    while (*p == ' ') ++p;
    // Anything left after the third number, a fourth number or a unit, makes the whole value
    // invalid.
    if (*p != '\0') return std::nullopt;
    return numbers;
}

bool NumbersAgree(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    // The small extra term keeps a difference of exactly half a unit from failing through binary
    // rounding. So 0.1663 agrees with 0.16635 but not with 0.1664.
    for (std::size_t i = 0; i < 3; ++i)
        if (std::fabs(a[i] - b[i]) > 0.00005 + 1e-9) return false;
    return true;
}

bool Writes(const std::vector<FieldWrite>& writes, FieldId field) {
    for (const FieldWrite& w : writes)
        if (std::find(w.fields.begin(), w.fields.end(), field) != w.fields.end()) return true;
    return false;
}

std::optional<FieldWrite> WriteOf(const HeaderField& field, const std::string& value, std::string* error) {
    FieldWrite w{field.label, field.begin, field.width, value, {field.id}};
    if (field.form == FieldForm::kNumbers) {
        const std::optional<std::array<double, 3>> numbers = ReadNumbers(value);
        if (!numbers) {
            *error = std::string(field.name) + " '" + value + "' is not three numbers (up, east, north)";
            return std::nullopt;
        }
        // The value is rebuilt as three 14-character numbers, 42 in all, which is the field's
        // width. "0.1663 0 0" becomes 0.1663, 0.0000 and 0.0000, each right-aligned in its 14
        // columns.
        w.value.clear();
        for (double n : *numbers) {
            char text[64];
            std::snprintf(text, sizeof text, "%14.4f", n);
            // The 14 in the format is a minimum, so a large number comes out longer: 123456789
            // just fits as "123456789.0000", while 1234567890 needs 15 characters and is refused.
            if (std::string_view(text).size() != 14) {
                *error = std::string(field.name) + " " + text + " does not fit F14.4 (columns 1-42 of " +
                         field.label + ")";
                return std::nullopt;
            }
            w.value += text;
        }
        return w;
    }
    if (value.size() > field.width) {
        *error = std::string(field.name) + " '" + value + "' is " + std::to_string(value.size()) +
                 " characters, longer than its " + std::to_string(field.width) + " columns (" +
                 std::to_string(field.begin + 1) + "-" + std::to_string(field.begin + field.width) + " of " +
                 field.label + "); not cut";
        return std::nullopt;
    }
    return w;
}

bool ChooseFields(const std::string& list, const std::vector<std::string>& sets, FieldChoice* choice,
                  std::string* error) {
    // choice is filled as the work goes on, so after a false return it may hold the ids and some
    // of the sets; use it only on true.
    std::optional<std::vector<FieldId>> ids = ParseFieldList(list, error);
    if (!ids) return false;
    choice->ids = std::move(*ids);
    for (const std::string& set : sets) {
        // The split is at the first '=', so the value may contain more of them. An empty value is
        // allowed for a text field and blanks its columns.
        const std::size_t equals = set.find('=');
        const std::string name = set.substr(0, equals);
        // Only full option names match here, not groups: one value cannot serve several fields.
        const HeaderField* field = nullptr;
        for (const HeaderField& f : kFields)
            if (name == OptionName(f)) field = &f;
        if (equals == std::string::npos || field == nullptr) {
            std::string names;
            for (const HeaderField& f : kFields) names += (names.empty() ? "" : ", ") + OptionName(f);
            *error = "--set '" + set + "': give FIELD=VALUE, FIELD one of " + names;
            return false;
        }
        // Each write in sets comes from WriteOf, which gives it exactly one field, so front()
        // identifies it.
        for (const FieldWrite& w : choice->sets)
            if (w.fields.front() == field->id) {
                *error = "--set " + name + " is given twice";
                return false;
            }
        std::optional<FieldWrite> w = WriteOf(*field, set.substr(equals + 1), error);
        if (!w) {
            *error = "--set: " + *error;
            return false;
        }
        choice->sets.push_back(std::move(*w));
    }
    return true;
}

std::array<FieldValue, kFieldCount> ReadFields(std::string_view text) {
    const HeaderLines lines(text);
    // Fields whose line is missing keep the default, present false. A line that is there with
    // blank columns gives present true and empty text.
    std::array<FieldValue, kFieldCount> values;
    for (const HeaderField& field : kFields)
        if (const LineAt* at = lines.Find(field.label))
            values[static_cast<std::size_t>(field.id)] = {
                true, std::string(Trim(Columns(text.substr(at->begin, at->end - at->begin), field.begin, field.width)))};
    return values;
}

FieldValue ReadField(std::string_view text, const HeaderField& field) {
    return ReadFields(text)[static_cast<std::size_t>(field.id)];
}

FieldsResult WriteFields(std::string_view plain, const std::vector<FieldWrite>& writes) {
    FieldsResult result;
    const HeaderLines lines(plain);
    // Each line's writes, by the line's label, in column order.
    std::map<std::string, std::vector<const FieldWrite*>> byLine;
    for (const FieldWrite& w : writes) {
        // Checked before any line is built, because Padded would cut a longer value silently.
        if (w.value.size() > w.width) {
            result.error = std::string("the value for ") + w.label + " does not fit its columns";
            return result;
        }
        byLine[w.label].push_back(&w);
    }
    struct Change {
        std::size_t at;  // where the new text goes
        std::size_t length;  // of what it replaces
        std::string text;
        int number;
    };
    std::vector<Change> changes;
    std::vector<int> addedAfter;  // the line numbers lines are added after
    for (auto& [label, ws] : byLine) {
        // Column order is what lets neighbouring writes be joined into one edit below.
        std::sort(ws.begin(), ws.end(), [](const FieldWrite* a, const FieldWrite* b) { return a->begin < b->begin; });
        std::string line;
        std::size_t at = 0, length = 0;
        int number = 0;
        bool added = false;
        if (const LineAt* found = lines.Find(label)) {
            const LineAt& l = *found;
            line = std::string(plain.substr(l.begin, l.end - l.begin));
            at = l.begin;
            length = l.end - l.begin;
            number = l.number;
        } else {
            const AddedLine* rule = nullptr;
            for (const AddedLine& a : kAddable)
                if (label == a.label) rule = &a;
            const LineAt* after = rule ? lines.Find(rule->after) : nullptr;
            if (after == nullptr) {
                result.error = "the header has no " + label + " line" +
                               (rule ? std::string(" and no ") + rule->after + " line to add it after" : "");
                return result;
            }
            const LineAt& l = *after;
            // The new line copies the line end of the line before it, so a CRLF header gets a CRLF
            // line.
            const std::string_view lineEnd = plain.substr(l.end, l.next - l.end);
            line = Padded("", kLabelColumn) + label;
            line.resize(kLineWidth, ' ');
            at = l.next;
            number = l.number + 1;
            added = true;
            addedAfter.push_back(l.number);
            // Two insertions share this offset: the line end now, the line's text further down.
            // Each goes in at the same place, so the later one lands in front, giving text and
            // then line end. This order of the pushes matters.
            changes.push_back({at, 0, std::string(lineEnd.empty() ? std::string_view("\n") : lineEnd), number});
        }
        // The fields lie within the first 60 columns, so after this the compare and replace below
        // stay inside the line.
        if (line.size() < kLabelColumn) line.resize(kLabelColumn, ' ');
        const std::string before = line;
        // The writes that change the line; a run of adjacent ones makes one edit.
        std::vector<const FieldWrite*> changed;
        for (const FieldWrite* w : ws) {
            const std::string value = Padded(w->value, w->width);
            // The comparison uses the padded value, so blanks at the end make no difference. On an
            // added line each write counts, even a blank one, since the line itself is new.
            if (!added && before.compare(w->begin, w->width, value) == 0) continue;
            line.replace(w->begin, w->width, value);
            changed.push_back(w);
        }
        for (std::size_t i = 0; i < changed.size();) {
            HeaderEdit edit{label, number, "", "", {}, added};
            const std::size_t from = changed[i]->begin;
            std::size_t end = from;
            // With type (20, 20) and version (40, 20) both changed, end moves from 20 to 40 to 60
            // and one edit covers columns 21-60. If only number and version changed, the gap
            // between them gives two edits.
            for (; i < changed.size() && changed[i]->begin == end; ++i) {
                for (FieldId id : changed[i]->fields) edit.fields.push_back(FieldOf(id).name);
                end = changed[i]->begin + changed[i]->width;
            }
            edit.old = added ? "" : std::string(TrimRight(std::string_view(before).substr(from, end - from)));
            edit.now = std::string(TrimRight(std::string_view(line).substr(from, end - from)));
            result.edits.push_back(std::move(edit));
        }
        // A line whose writes all equal what it holds adds no change, so its bytes stay exactly as
        // they were.
        if (line != before || added) changes.push_back({at, length, line, number});
    }
    // With no edits bytes stays empty, so a caller must look at edits before using bytes as the
    // new file.
    if (result.edits.empty()) return result;
    // Line numbers in the file as written.
    for (HeaderEdit& e : result.edits)
        for (int a : addedAfter)
            if (!e.added && e.number > a) ++e.number;
    std::sort(result.edits.begin(), result.edits.end(),
              [](const HeaderEdit& a, const HeaderEdit& b) { return a.number < b.number; });
    // Applied from the end, so that each offset still holds: at one offset
    // the line that starts there is replaced before an added line goes in
    // before it, and an added line's text before its line end.
    std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
        // Changes further back go first, since replacing text moves only what follows it. The sort
        // must be stable: an added line's two insertions tie on both keys and need to keep the
        // order they were pushed in.
        return a.at != b.at ? a.at > b.at : a.length > b.length;
    });
    result.bytes.assign(plain);
    for (const Change& c : changes) result.bytes.replace(c.at, c.length, c.text);
    return result;
}

}  // namespace qelvan
