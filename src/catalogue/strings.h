// Ids of the string table (strings.inc).
#pragma once

#include "resources/string_table.h"

namespace qel {

enum StringId {
#define QEL_STRING(id, symbol, text) symbol = id,
#include "resources/strings.inc"
#undef QEL_STRING
};

}  // namespace qel
