// The loader: builds the catalogue from the configuration file.
#pragma once

#include "catalogue/limits.h"
#include "catalogue/records.h"
#include "platform/platform.h"

namespace qel {

// Each reads the file at path through the platform's profile reads, with
// section names, keys and defaults from the module's string table, into c.
// The caller has emptied c and runs the three in this order.
void LoadReceivers(Catalogue& c, platform::Module module, const char* path);
void LoadManufacturers(Catalogue& c, platform::Module module, const char* path);
void LinkManufacturers(Catalogue& c);

// The built-in values every receiver starts from.
extern const double DefaultParms[10];
extern const double DefaultRows[10][4];

}  // namespace qel
