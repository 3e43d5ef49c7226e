#include "catalogue/catalogue.h"

#include "catalogue/loader.h"
#include "catalogue/index.h"

namespace qel {

void BuildCatalogue(Catalogue& c, platform::Module module, const char* path) noexcept {
    if (path[0] == '\0') {
        c.homeManufacturerId = 1;  // as for a missing file
        return;
    }
    // A reader that runs out of memory on a huge file leaves the catalogue
    // as for a missing file.
    try {
        platform::BeginProfileReads(path);
        LoadReceivers(c, module, path);
        LoadManufacturers(c, module, path);
        LinkManufacturers(c);
    } catch (...) {
        ReleaseCatalogue(c);
        c.homeManufacturerId = 1;
    }
    platform::EndProfileReads();
    c.index = NewLookupIndex(c);
}

void ReleaseCatalogue(Catalogue& c) noexcept {
    DeleteLookupIndex(c.index);
    c.index = nullptr;
    FreeReceivers(c);
    FreeManufacturers(c);
}

}  // namespace qel
