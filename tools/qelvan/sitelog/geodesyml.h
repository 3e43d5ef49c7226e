// GeodesyML site logs (the XML form of an IGS site log, namespace
// urn:xml-gov-au:icsm:egeodesy:*, schemas 0.4 to 0.6) read into the same
// ids and blocks as the text form, with the same findings.
#pragma once

#include "sitelog/sitelog.h"

#include <cstddef>
#include <string>

namespace qelvan::sitelog {

// True when the first character after a UTF-8 byte-order mark and blanks
// is '<': XML, never the text form.
inline bool LooksLikeXml(const std::string& bytes) {
    std::size_t i = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
    return i < bytes.size() && bytes[i] == '<';
}

// False in a build that leaves GeodesyML out (Windows: no libxml2 for it),
// where ParseGeodesyMl gives a log whose one finding says so.
bool ReadsGeodesyMl();

// Reads a GeodesyML document with libxml2 (no network, no DTD, no external
// entities): the newest datePrepared of its formInformation; from its
// siteIdentification the fourCharacterID, iersDOMESNumber and the
// 9-character id (nineCharacterID, else fourCharacterID with monumentNumber,
// receiverNumber and the site's countryCodeISO, else the document's gml:id
// when it is one of the station); each gnssReceiver and gnssAntenna not
// deleted (dateDeleted) as blocks 3.1, 3.2, ... and 4.1, ... in document
// order. Types are igsModelCode, or receiverType/antennaType in older files.
// Dates are given in the text form's notation (2007-06-01T00:00Z for
// 2007-06-01T00:00:00Z), text in the text form's code page. Findings carry
// the document's line numbers.
SiteLog ParseGeodesyMl(const std::string& bytes, const std::string& path);

}  // namespace qelvan::sitelog
