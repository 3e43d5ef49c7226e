// The string table compiled in from strings.inc, for builds without the
// Windows resource: the native library and the tool.
#pragma once

namespace qel {

// One string of the table into out (size bytes, always terminated);
// returns the characters copied, 0 and "" for an unknown id.
int CompiledTableString(int id, char* out, int size);

}  // namespace qel
