// The catalogue's life: built when the library is loaded, rebuilt by
// qel_Initialize, released by qel_Free and when the library is unloaded.
#pragma once

#include "lifecycle/location.h"
#include "platform/platform.h"

namespace qel {

// Process attach: find receiver.ini (the directory-name service's path,
// else the library's own folder) and build the catalogue.
void ProcessAttach(platform::Module module) noexcept;
// Process detach: release the catalogue, unless another thread may still
// be inside a query or start one (the process is terminating, or natively
// any other thread runs): it is then left in place, so that such a query
// reads valid memory, and the system reclaims it with the process.
void ProcessDetach(bool queriesMayFollow) noexcept;

// The configuration file the next load reads; empty when the path in force
// names no file (it would not fit).
const char* ConfigPath();

}  // namespace qel
