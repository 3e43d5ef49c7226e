// The Windows build has no XML parser (no libxml2 is packaged for MinGW):
// a GeodesyML log is said to be one this build does not read.
#include "sitelog/geodesyml.h"

namespace qelvan::sitelog {

bool ReadsGeodesyMl() { return false; }

SiteLog ParseGeodesyMl(const std::string&, const std::string& path) {
    SiteLog log;
    log.path = path;
    log.findings.push_back({true, 0,
                            "a GeodesyML site log, which the Windows build of qelvan does not read (it is built "
                            "without an XML parser): use the IGS text form (.log) of the log, or the Linux build",
                            "unreadable"});
    return log;
}

}  // namespace qelvan::sitelog
