// Built where inih is not installed: the benchmarks run without the peer.
#include "peer.h"

namespace qelbench {

bool PeerAvailable() { return false; }
std::size_t PeerParse(const std::string&) { return 0; }
std::size_t PeerParseNumbers(const std::string&) { return 0; }

}  // namespace qelbench
