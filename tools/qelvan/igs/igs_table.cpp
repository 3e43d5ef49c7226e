// The table is a run of boxes drawn with "+---+" rules and "|" columns. A
// heading box names a section ("LEICA Receivers", possibly over two lines,
// then "IGS Codes-20 columns"); the body box after it lists one name per
// line in the first column, with continuation lines left blank there.
// "Previously valid | New Codes" boxes map old names to their successors.
// Antenna sections say "IGS Codes-15 columns", radome sections "IGS
// Codes-cols.17-20" with each code after a run of x ("xxxxxxxxxxxxxxx SCIS").
#include "igs/igs_table.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

namespace qelvan {
namespace {

constexpr std::size_t kMaxName = 20;

std::string Trim(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return std::string(s);
}

bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The cells of a "| a | b | c |" line, trimmed.
std::vector<std::string> Cells(std::string_view line) {
    std::vector<std::string> cells;
    line.remove_prefix(1);
    while (!line.empty()) {
        const std::size_t bar = line.find('|');
        cells.push_back(Trim(line.substr(0, bar)));
        if (bar == std::string_view::npos) break;
        line.remove_prefix(bar + 1);
    }
    while (!cells.empty() && cells.back().empty()) cells.pop_back();
    return cells;
}

// "17 JUN 2024" as a number that sorts by date, or -1.
long DateValue(const std::string& cell, std::string* text) {
    static const std::array<const char*, 12> months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    std::istringstream in(cell);
    int day = 0, year = 0;
    std::string month;
    if (!(in >> day >> month >> year) || day < 1 || day > 31 || year < 1900) return -1;
    std::transform(month.begin(), month.end(), month.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    const auto m = std::find_if(months.begin(), months.end(), [&](const char* x) { return month == x; });
    if (m == months.end()) return -1;
    *text = (day < 10 ? "0" : "") + std::to_string(day) + " " + month + " " + std::to_string(year);
    return (year * 12L + (m - months.begin())) * 32 + day;
}

// A name with a lower-case letter is a pattern ("ASHTECH xxxxxxxx"), not a name.
bool IsPattern(const std::string& name) {
    return std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

bool ParseIgsTable(const std::string& text, IgsTable* table, std::string* error) {
    *table = IgsTable{};
    if (text.find('\0') != std::string::npos) {
        *error = "not an IGS equipment table (binary data)";
        return false;
    }
    std::vector<std::vector<std::string>> box;  // the rows of the box being read
    std::vector<int> boxLines;
    std::string heading;                        // the section of the body box that follows
    std::string codes;                          // its "IGS Codes..." cell
    bool previouslyValid = false;
    long newest = -1;
    std::map<std::string, std::vector<std::string>> formerly;  // new name -> old names
    std::set<std::string> seen;
    int lineNo = 0, rules = 0;
    bool sawHeading = false;

    auto closeBox = [&]() -> bool {
        if (box.empty()) return true;
        const bool isHeading = std::any_of(box.begin(), box.end(), [](const auto& cells) {
            return !cells.empty() && cells[0].rfind("IGS Codes", 0) == 0;
        });
        const std::string first = box[0].empty() ? "" : box[0][0];
        if (isHeading) {
            heading.clear();
            for (const auto& cells : box) {
                if (!cells.empty() && cells[0].rfind("IGS Codes", 0) == 0) {
                    codes = cells[0];
                    break;
                }
                if (!cells.empty()) heading += (heading.empty() ? "" : " ") + cells[0];
            }
            previouslyValid = false;
            sawHeading = true;
        } else if (first == "Previously valid" || first == "Abbreviations") {
            heading.clear();
            previouslyValid = first == "Previously valid";
        } else if (previouslyValid) {
            std::string old;
            for (const auto& cells : box) {
                if (cells.empty()) continue;
                if (!cells[0].empty()) old = cells[0];
                for (std::size_t i = 1; i < cells.size(); ++i)
                    if (!old.empty() && !cells[i].empty()) formerly[cells[i]].push_back(old);
            }
            previouslyValid = false;
        } else if (EndsWith(heading, " Receivers") || EndsWith(heading, " Rcvrs")) {
            const std::string maker = heading.substr(0, heading.rfind(' '));
            bool any = false;
            for (std::size_t i = 0; i < box.size(); ++i) {
                const auto& cells = box[i];
                if (cells.empty() || cells[0].empty()) continue;
                if (cells[0].size() > kMaxName) {
                    *error = "line " + std::to_string(boxLines[i]) + ": receiver name '" + cells[0] +
                             "' is longer than 20 characters";
                    return false;
                }
                if (IsPattern(cells[0]) || !seen.insert(cells[0]).second) continue;
                table->receivers.push_back({cells[0], maker, {}});
                any = true;
            }
            if (any && std::find(table->makers.begin(), table->makers.end(), maker) == table->makers.end())
                table->makers.push_back(maker);
            heading.clear();
        } else if (!sawHeading) {
            // The introduction: its change list dates the table.
            for (const auto& cells : box) {
                std::string date;
                const long v = cells.empty() ? -1 : DateValue(cells[0].substr(0, 11), &date);
                if (v > newest) {
                    newest = v;
                    table->newestChange = date;
                }
            }
        } else if (codes == "IGS Codes-15 columns" || codes == "IGS Codes-cols.17-20") {
            const bool radomes = codes != "IGS Codes-15 columns";
            std::set<std::string> antennaSeen(table->antennas.begin(), table->antennas.end());
            for (const auto& cells : box) {
                if (cells.empty() || cells[0].empty()) continue;
                std::string code = cells[0];
                if (radomes) {
                    const std::size_t blank = code.rfind(' ');
                    if (blank == std::string::npos || code.find_first_not_of('x') != blank) continue;
                    code = code.substr(blank + 1);
                    if (code.size() == 4 && std::find(table->radomes.begin(), table->radomes.end(), code) ==
                                                table->radomes.end())
                        table->radomes.push_back(code);
                } else if (!IsPattern(code) && antennaSeen.insert(code).second) {
                    table->antennas.push_back(code);
                }
            }
            heading.clear();
        } else {
            heading.clear();  // other boxes
        }
        if (!isHeading) codes.clear();
        box.clear();
        boxLines.clear();
        return true;
    };

    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.find_first_not_of(' ') == std::string::npos) continue;
        if (line[0] == '+') {
            ++rules;
            if (!closeBox()) return false;
        } else if (line[0] == '|') {
            box.push_back(Cells(line));
            boxLines.push_back(lineNo);
        }
        // Other lines (a stray continuation, the web addresses at the end)
        // are text outside the boxes.
    }
    if (!closeBox()) return false;
    if (table->receivers.empty()) {
        *error = rules == 0 ? "not an IGS equipment table (no boxes drawn with '+---+' rules)"
                            : "the table has no receiver section (no heading ending in "
                              "'Receivers' or 'Rcvrs')";
        return false;
    }
    for (IgsReceiver& r : table->receivers) {
        const auto it = formerly.find(r.name);
        if (it != formerly.end()) r.formerly = it->second;
    }
    return true;
}

bool LoadIgsTable(const std::string& path, IgsTable* table, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read the IGS table '" + path + "'";
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!ParseIgsTable(bytes.str(), table, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

}  // namespace qelvan
