// RINEX header text for the benchmark and the tests: fixed-column lines,
// and gzip bytes of a text.
#pragma once

#include <zlib.h>

#include <string>

namespace rinexfixture {

inline std::string Pad(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

// One header line: content in columns 1-60, label in 61-80.
inline std::string Line(const std::string& content, const std::string& label) {
    return Pad(Pad(content, 60) + label, 80) + "\n";
}

inline std::string Gzip(const std::string& bytes) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace rinexfixture
