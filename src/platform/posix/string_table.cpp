// The string table of the native build: the one compiled from the same
// list as the Windows resource script.
#include "catalogue/strings.h"
#include "platform/platform.h"

namespace qel::platform {

int LoadTableString(Module, int id, char* out, int size) {
    return CompiledTableString(id, out, size);
}

}  // namespace qel::platform
