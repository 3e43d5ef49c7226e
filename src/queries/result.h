// What every query does with the receiver it found.
#pragma once

#include "catalogue/records.h"

#include <cstring>

namespace qel {

inline int EnabledResult(const ReceiverEntry& e) {
    return (e.flags & QEL_FLAG_ENABLED) ? QEL_FOUND : QEL_DISABLED;
}

inline int CopyReceiver(const ReceiverRecord& r, ReceiverEntry* out) {
    std::memcpy(out, &r.entry, sizeof r.entry);
    return EnabledResult(r.entry);
}

}  // namespace qel
