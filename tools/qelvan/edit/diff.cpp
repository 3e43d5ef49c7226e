// The shortest edit script by Myers' algorithm, which costs time in the
// number of lines times the number of changes: an edit changes few lines.
#include "edit/diff.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace qelvan {

namespace {

constexpr int kContext = 3;

// CR LF, a lone CR and a lone LF each end one line, so "a\r\n\nb" gives "a", "" and "b". An end at
// the very end of the text adds no empty line after it. The views point into text, which must
// outlive them.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2
                                                                                                 : end + 1;
    }
    return lines;
}

// One step of the script: ' ' kept, '-' removed, '+' added.
struct Step {
    char kind;
    // For '+', a is the line of before that the new line stands ahead of, and it may be one past
    // the last; b for '-' likewise.
    int a, b;  // the line of before and of after it stands at
};

// v holds, for each diagonal k = x - y, the furthest x reached with d changes, at index k + max as
// k may be negative. The second pass walks back from (n, m) through the saved rounds. {a, b} to
// {a, c} gives ' ' a, '-' b, '+' c.
std::vector<Step> Script(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
    const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size()), max = n + m;
    // The last slot is for two empty texts: max is 0, and round 0 still reads v[1].
    std::vector<int> v(2 * static_cast<std::size_t>(max) + 2, 0);
    std::vector<std::vector<int>> trace;
    int d = 0;
    for (; d <= max; ++d) {
        // Saved before round d runs, so trace[d] holds what round d - 1 left, which the walk back
        // needs.
        trace.push_back(v);
        bool done = false;
        for (int k = -d; k <= d; k += 2) {
            const std::size_t at = static_cast<std::size_t>(k + max);
            // Takes x from k + 1 (a line added) or from k - 1 plus one (a line removed), whichever
            // is further; a tie removes. Round d writes diagonals of d's parity and reads the
            // others, so one array serves.
            int x = (k == -d || (k != d && v[at - 1] < v[at + 1])) ? v[at + 1] : v[at - 1] + 1;
            int y = x - k;
            while (x < n && y < m && a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)]) ++x, ++y;
            v[at] = x;
            if (x >= n && y >= m) {
                done = true;
                break;
            }
        }
        if (done) break;
    }
    std::vector<Step> steps;
    int x = n, y = m;
    for (; d > 0; --d) {
        const std::vector<int>& p = trace[static_cast<std::size_t>(d)];
        const int k = x - y;
        const std::size_t at = static_cast<std::size_t>(k + max);
        // Must be the same choice as in the forward pass, or the walk leaves the path found.
        const bool down = k == -d || (k != d && p[at - 1] < p[at + 1]);
        const int pk = down ? k + 1 : k - 1;
        const int px = p[static_cast<std::size_t>(pk + max)], py = px - pk;
        while (x > px + (down ? 0 : 1) && y > py + (down ? 1 : 0)) steps.push_back({' ', --x, --y});
        if (down)
            steps.push_back({'+', x, --y});
        else
            steps.push_back({'-', --x, y});
    }
    while (x > 0 && y > 0) steps.push_back({' ', --x, --y});
    std::reverse(steps.begin(), steps.end());
    return steps;
}

}  // namespace

std::string UnifiedDiff(const std::string& before, const std::string& after, const std::string& from,
                        const std::string& to) {
    const std::vector<std::string_view> a = SplitLines(before), b = SplitLines(after);
    const std::vector<Step> steps = Script(a, b);
    std::string out;
    const int count = static_cast<int>(steps.size());
    for (int i = 0; i < count;) {
        if (steps[static_cast<std::size_t>(i)].kind == ' ') {
            ++i;
            continue;
        }
        // A hunk: from kContext kept lines before this change to kContext
        // after the last change that lies within 2 * kContext of the next.
        const int begin = std::max(0, i - kContext);
        int end = i;
        // Six kept lines between two changes keep them in one hunk; a seventh ends it, so the
        // contexts of two hunks cannot overlap.
        for (int kept = 0; end < count && kept <= 2 * kContext; ++end)
            kept = steps[static_cast<std::size_t>(end)].kind == ' ' ? kept + 1 : 0;
        while (end > i && steps[static_cast<std::size_t>(end - 1)].kind == ' ') --end;
        const int last = std::min(count, end + kContext);
        int aLines = 0, bLines = 0;
        std::string body;
        for (int s = begin; s < last; ++s) {
            const Step& st = steps[static_cast<std::size_t>(s)];
            const std::string_view line = st.kind == '+' ? b[static_cast<std::size_t>(st.b)] : a[static_cast<std::size_t>(st.a)];
            body += st.kind;
            body.append(line);
            body += '\n';
            aLines += st.kind != '+';
            bLines += st.kind != '-';
        }
        const Step& first = steps[static_cast<std::size_t>(begin)];
        // Lines count from 1 in the header and a length of 1 is left out: start 4 gives "5,3" for
        // three lines and "5" for one. An empty range names the line before it, "4,0".
        auto range = [](int start, int lines) {
            return std::to_string(lines == 0 ? start : start + 1) + (lines == 1 ? "" : "," + std::to_string(lines));
        };
        if (out.empty()) out = "--- " + from + "\n+++ " + to + "\n";
        out += "@@ -" + range(first.a, aLines) + " +" + range(first.b, bLines) + " @@\n" + body;
        i = last;
    }
    return out;
}

}  // namespace qelvan
