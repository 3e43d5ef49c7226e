// Arbitrary bytes as a GeodesyML site log, read through libxml2 and then
// questioned as sitelog_checks.h says.
#include "sitelog/geodesyml.h"
#include "sitelog_checks.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::CheckSiteLog(qelvan::sitelog::ParseGeodesyMl(bytes, "logs/abcd00xyz_20240418.xml"), "geodesyml_fuzz");
    return 0;
}
