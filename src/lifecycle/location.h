// Where the configuration file is looked for: the rules of the library's
// attach, shared with the tool so that it names the very file the library
// read or looked for.
#pragma once

#include "catalogue/limits.h"
#include "platform/platform.h"

#include <cstddef>

namespace qel {

// The two places of the attach, for the library loaded as module.
struct ConfigLocations {
    // The directory-name service's path; empty when it gives none, or text
    // without a terminator.
    char service[kPathSize];
    // fileName in the module's own folder; empty when the module's path
    // cannot be had or the result would not fit.
    char besideLibrary[kPathSize];
};
void FindConfigLocations(platform::Module module, const char* fileName, ConfigLocations* out);
// The same for the file name of the module's string table.
void FindConfigLocations(platform::Module module, ConfigLocations* out);

// out <- folder[0, length), a separator unless it already ends in one, and
// fileName. A path that would not fit kPathSize is never cut into another
// path: out is left empty and the result is false.
bool JoinConfigPath(const char* folder, std::size_t length, const char* fileName, char* out);

}  // namespace qel
