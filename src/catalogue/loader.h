// The loader: builds the catalogue from the configuration file.
#pragma once

#include "platform/platform.h"

namespace qel {

// Each reads the file at path through the platform's profile reads, with
// section names, keys and defaults from the module's string table. The
// caller has emptied the lists and runs the three in this order.
void LoadReceivers(platform::Module module, const char* path);
void LoadManufacturers(platform::Module module, const char* path);
void LinkManufacturers();

// The built-in values every receiver starts from.
extern const double DefaultParms[10];
extern const double DefaultRows[10][4];

// The most entries a list holds (keys 0 to 32767).
constexpr int kMaxListEntries = 32768;

}  // namespace qel
