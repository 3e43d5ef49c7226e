// The process's resident memory, for the peak a load reaches.
#pragma once

#include <cstddef>

namespace qelbench {

struct MemorySample {
    bool ok = false;
    std::size_t resident = 0;  // bytes resident now
    std::size_t peak = 0;      // the high-water mark since the last reset
};

// Sets the high-water mark back to what is resident now; false when the
// system cannot.
bool ResetPeakMemory();
MemorySample SampleMemory();

}  // namespace qelbench
