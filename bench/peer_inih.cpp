/*
 * Runs ini_parse with one of two handlers, each tallying into a Count that the caller keeps on its
 * stack and passes through the user pointer.
 */
#include "peer.h"

#include <ini.h>

#include <cstdlib>
#include <cstring>

namespace qelbench {

namespace {

struct Count {
    std::size_t entries = 0;
    double sum = 0;  // keeps the conversions from being dropped
};

int Bare(void* user, const char*, const char*, const char*) {
    ++static_cast<Count*>(user)->entries;
    return 1;
}

int WithNumbers(void* user, const char*, const char* name, const char* value) {
    Count* count = static_cast<Count*>(user);
    ++count->entries;
    if (std::strncmp(name, "Parms", 5) != 0) return 1;
    const char* at = value;
    for (;;) {
        char* end = nullptr;
        const double v = std::strtod(at, &end);
        // No number starts here, as after a closing ';': "1;2;" adds two to the entry itself,
        // three in all.
        if (end == at) break;
        count->sum += v;
        ++count->entries;
        at = end;
        if (*at != ';') break;
        ++at;
    }
    return 1;
}

}  // namespace

bool PeerAvailable() { return true; }

std::size_t PeerParse(const std::string& path) {
    Count count;
    // A positive result is the line of a parse error, and the entries counted still stand.
    return ini_parse(path.c_str(), Bare, &count) < 0 ? 0 : count.entries;
}

std::size_t PeerParseNumbers(const std::string& path) {
    Count count;
    if (ini_parse(path.c_str(), WithNumbers, &count) < 0) return 0;
    // Only NaN differs from itself, so the result depends on the sum.
    return count.entries + (count.sum != count.sum ? 1 : 0);
}

}  // namespace qelbench
