// The peer a load is measured against: inih's ini_parse on the same file,
// once with a handler that does nothing and once converting the number lists
// with strtod. Only the benchmarks link inih; where it is not installed
// PeerAvailable() is false and the others return 0.
#pragma once

#include <cstddef>
#include <string>

namespace qelbench {

bool PeerAvailable();
// Parses the file; returns the number of entries the handler was given.
std::size_t PeerParse(const std::string& path);
// Parses the file and converts every ';'-separated number of the "Parms"
// keys with strtod; returns the entries plus the numbers converted.
std::size_t PeerParseNumbers(const std::string& path);

}  // namespace qelbench
