/*
 * Supplies what the Linux and Windows runners share: the sample folder, found from each one's
 * ProgramFolder, and captured text with one form of line ending.
 */
#include "runner.h"

#include <fstream>
#include <sstream>

namespace qeltool {

std::filesystem::path SampleFolder() { return ProgramFolder() / "tool-data" / "sample"; }

std::string ReadOutput(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    std::string out;
    // A lone "\r" is kept: "a\rb\r\n" becomes "a\rb\n".
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    return out;
}

}  // namespace qeltool
