// A unified diff of two texts by line, for the edit commands' --dry-run.
#pragma once

#include <string>

namespace qelvan {

// The lines that differ, with three lines of context, under "--- from" and
// "+++ to" headers; lines are split as the INI reader splits them and shown
// without their ends. "" when the texts are equal.
std::string UnifiedDiff(const std::string& before, const std::string& after, const std::string& from,
                        const std::string& to);

}  // namespace qelvan
