// Ids of the string table (strings.inc).
#pragma once

namespace qel {

enum StringId {
#define QEL_STRING(id, symbol, text) symbol = id,
#include "catalogue/strings.inc"
#undef QEL_STRING
};

// One string of the table compiled in from strings.inc into out (size
// bytes, always terminated); returns the characters copied, 0 and "" for an
// unknown id.
int CompiledTableString(int id, char* out, int size);

}  // namespace qel
