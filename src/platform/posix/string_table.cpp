// The string table of the native build: the one compiled from the same
// list as the Windows resource script.
#include "platform/platform.h"
#include "resources/string_table.h"

namespace qel::platform {

int LoadTableString(Module, int id, char* out, int size) {
    return CompiledTableString(id, out, size);
}

}  // namespace qel::platform
