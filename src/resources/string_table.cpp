// The string table compiled in from strings.inc, for builds without the
// Windows resource: the native library and the tool.
#include "resources/string_table.h"

#include <cstring>

namespace qel {
namespace {

struct TableString {
    int id;
    const char* text;
};

constexpr TableString kStrings[] = {
#define QEL_STRING(id, symbol, text) {id, text},
#include "resources/strings.inc"
#undef QEL_STRING
};

}  // namespace

int CompiledTableString(int id, char* out, int size) {
    if (size <= 0) return 0;
    for (const TableString& s : kStrings) {
        if (s.id != id) continue;
        int n = static_cast<int>(std::strlen(s.text));
        if (n > size - 1) n = size - 1;
        std::memcpy(out, s.text, static_cast<std::size_t>(n));
        out[n] = '\0';
        return n;
    }
    out[0] = '\0';
    return 0;
}

}  // namespace qel
