// The catalogue's life: built when the library is loaded, rebuilt by
// qel_Initialize, released by qel_Free and when the library is unloaded.
#pragma once

#include "lifecycle/location.h"
#include "platform/platform.h"

namespace qel {

// Process attach: find receiver.ini (the directory-name service's path,
// else the library's own folder) and build the catalogue.
void ProcessAttach(platform::Module module) noexcept;
// Process detach: release the catalogue when the library is unloaded while
// the process goes on; leave it in place when the process is terminating,
// so that a query still running on another thread reads valid memory.
void ProcessDetach(bool processTerminating) noexcept;

// The configuration file the next load reads; empty when the path in force
// names no file (it would not fit).
const char* ConfigPath();

}  // namespace qel
