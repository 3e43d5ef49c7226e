// Arbitrary bytes as an IGS site log in its text form, read and then
// questioned as sitelog_checks.h says.
#include "sitelog_checks.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::CheckSiteLog(qelvan::sitelog::ParseSiteLog(bytes, "logs/abcd00xyz_20240418.log"), "sitelog_fuzz");
    return 0;
}
