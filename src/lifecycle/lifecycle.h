// The catalogue's life: built when the library is loaded, rebuilt by
// qel_Initialize, released by qel_Free and when the library is unloaded.
#pragma once

#include "catalogue/limits.h"
#include "platform/platform.h"

namespace qel {

// Process attach: find receiver.ini (the directory-name service's path,
// else the library's own folder) and build the catalogue.
void ProcessAttach(platform::Module module);
// Process detach: release the catalogue.
void ProcessDetach();

// The configuration file the next load reads; empty when the path in force
// names no file (it would not fit).
const char* ConfigPath();

}  // namespace qel
