// Resident memory from /proc/self/status; the high-water mark is reset
// through /proc/self/clear_refs.
#include "memory.h"

#include <cstdio>
#include <cstring>

namespace qelbench {

bool ResetPeakMemory() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (f == nullptr) return false;
    const bool ok = std::fputs("5", f) >= 0;
    // The text may wait in stdio's buffer until the close, so a write the kernel refuses can show
    // up only there. Closing comes first in the test so that a failed fputs still releases the
    // file.
    return std::fclose(f) == 0 && ok;
}

MemorySample SampleMemory() {
    MemorySample s;
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return s;
    char line[256];
    bool rss = false, hwm = false;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long kb = 0;
        if (std::sscanf(line, "VmRSS: %lu kB", &kb) == 1) {
            s.resident = kb * 1024;
            rss = true;
        } else if (std::sscanf(line, "VmHWM: %lu kB", &kb) == 1) {
            s.peak = kb * 1024;
            hwm = true;
        }
    }
    std::fclose(f);
    // A growth needs both figures, so one line missing from the status makes the sample unusable.
    s.ok = rss && hwm;
    return s;
}

}  // namespace qelbench
