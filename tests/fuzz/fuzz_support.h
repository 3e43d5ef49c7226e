// What the targets of the tool's readers share: a failed check that stops
// the run with a message, and a byte source that hands out its bytes in
// pieces of the sizes the input chooses.
#pragma once

#include "rinex/compression.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace fuzz {

inline void Require(bool ok, const char* target, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

// bytes (which must outlive it) in pieces of 1 to 8 bytes, the sizes
// taken in turn from pattern; a short read of a file or a pipe.
class PieceSource : public qelvan::ByteSource {
public:
    PieceSource(std::string_view bytes, unsigned pattern) : bytes_(bytes), pattern_(pattern | 1) {}
    long Read(char* buffer, std::size_t size) override {
        const std::size_t piece = 1 + (pattern_ & 7);
        pattern_ = (pattern_ >> 3) | ((pattern_ & 7) << 29);
        const std::size_t n = std::min({size, piece, bytes_.size()});
        std::memcpy(buffer, bytes_.data(), n);
        bytes_.remove_prefix(n);
        return static_cast<long>(n);
    }

private:
    std::string_view bytes_;
    unsigned pattern_;
};

// Everything source gives, read in pieces of size bytes, up to most bytes
// (then *capped is set and the rest is left); false on a read error.
inline bool ReadAll(qelvan::ByteSource& source, std::size_t size, std::size_t most, std::string* out,
                    bool* capped) {
    out->clear();
    *capped = false;
    std::string buffer(size, '\0');
    for (;;) {
        const long n = source.Read(&buffer[0], buffer.size());
        if (n < 0) return false;
        if (n == 0) return true;
        if (static_cast<std::size_t>(n) > size) std::abort();
        out->append(buffer.data(), static_cast<std::size_t>(n));
        if (out->size() > most) {
            *capped = true;
            return true;
        }
    }
}

}  // namespace fuzz
