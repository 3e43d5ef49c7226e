// The loader: builds the catalogue from the configuration file.
#pragma once

#include "catalogue/limits.h"
#include "catalogue/records.h"
#include "catalogue/source.h"
#include "platform/platform.h"

#include <functional>

namespace qel {

// The texts of the string table a load uses (section names, keys and
// defaults), fetched once per load: the table cannot change while the
// module is loaded.
struct LoadTexts {
    using Text = char[kValueSize];
    Text receivers, manufacturers, rxId, oldRxId, l2, aliasN, alias, manufacturer, parms,
        enabled, home, bbNgsCode, bbManufacturer, bbType, bbModel, empty, listEnd, yes,
        unknown, ngsCode, typeSingle, typeCodeless, typePps;

    // Fills each text with load(context, id, text, kValueSize), id a
    // string-table id (strings.inc).
    LoadTexts(int (*load)(void* context, int id, char* out, int size), void* context);
};

// Each reads the catalogue through source into c, with section names, keys
// and defaults from texts, and tells observer (when given) what it made of
// every read. The caller has emptied c and runs the three in this order.
void LoadReceivers(Catalogue& c, const LoadTexts& texts, ProfileSource& source,
                   LoadObserver* observer = nullptr);
void LoadManufacturers(Catalogue& c, const LoadTexts& texts, ProfileSource& source,
                       LoadObserver* observer = nullptr);
// Sets each receiver's manufacturerId to the id of the first manufacturer in
// list order whose key equals its manufacturer's search key (NamesEqual),
// and calls linked (when given) for each receiver it sets.
void LinkManufacturers(Catalogue& c, const std::function<void(ReceiverRecord&)>& linked = nullptr);

// The same over the platform's profile reads of the file at path, with the
// texts of the module's string table.
void LoadReceivers(Catalogue& c, platform::Module module, const char* path);
void LoadManufacturers(Catalogue& c, platform::Module module, const char* path);

// The ten extended rows of r in c: each row its own section gives, else the
// row of section "Unknown", else the built-in row; receiverId is r's id and
// the reserved bytes zero. True when some row came from the file.
bool ExtendedRows(const Catalogue& c, const ReceiverRecord& r, ExtendedObsParms& out);

// The built-in values every receiver starts from.
extern const double DefaultParms[10];
extern const double DefaultRows[10][4];

}  // namespace qel
