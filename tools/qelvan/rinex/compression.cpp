// Plain and gzip only, through zlib.
#include "rinex/compression.h"

#include <zlib.h>

#include <cstring>

namespace qelvan {

Form DetectForm(std::string_view b) {
    Form f;
    if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0x1F) {
        const auto second = static_cast<unsigned char>(b[1]);
        if (second == 0x8B) {
            f.kind = Compression::kGzip;
            // XFL: 2 for the slowest level, 4 for the fastest.
            const auto xfl = b.size() > 8 ? static_cast<unsigned char>(b[8]) : 0;
            f.level = xfl == 2 ? 9 : xfl == 4 ? 1 : -1;
        } else if (second == 0x9D) {
            f.kind = Compression::kUnixCompress;
        }
    } else if (b.substr(0, 3) == "BZh") {
        f.kind = Compression::kBzip2;
    } else if (b.substr(0, 4) == "\x28\xB5\x2F\xFD") {
        f.kind = Compression::kZstd;
    }
    return f;
}

const char* CompressionName(Compression kind) {
    switch (kind) {
    case Compression::kPlain: return "plain";
    case Compression::kGzip: return "gzip";
    case Compression::kUnixCompress: return "Unix compress";
    case Compression::kBzip2: return "bzip2";
    case Compression::kZstd: return "zstd";
    }
    return "unknown";
}

bool CanWrite(Compression kind) { return kind == Compression::kPlain || kind == Compression::kGzip; }

bool Decompress(std::string_view in, std::string* plain, std::string* error) {
    const Form form = DetectForm(in);
    if (form.kind == Compression::kPlain) {
        plain->assign(in);
        return true;
    }
    if (form.kind != Compression::kGzip) {
        *error = std::string("a ") + CompressionName(form.kind) + " file, which this build cannot read";
        return false;
    }
    plain->clear();
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) {
        *error = "cannot start gzip decompression";
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    char buffer[65536];
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        const int rc = inflate(&z, Z_NO_FLUSH);
        plain->append(buffer, sizeof buffer - z.avail_out);
        if (rc == Z_STREAM_END) {
            if (z.avail_in == 0) break;
            if (z.avail_in < 2 || z.next_in[0] != 0x1F || z.next_in[1] != 0x8B) {
                *error = "the gzip data is followed by bytes that are not gzip data";
                inflateEnd(&z);
                return false;
            }
            inflateReset(&z);
            continue;
        }
        if (rc == Z_BUF_ERROR && z.avail_in == 0) {
            *error = "the gzip data is truncated (the file ends inside it)";
            inflateEnd(&z);
            return false;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            *error = std::string("the gzip data is corrupt (") + (z.msg ? z.msg : "inflate error") + ")";
            inflateEnd(&z);
            return false;
        }
    }
    inflateEnd(&z);
    return true;
}

bool Compress(std::string_view plain, const Form& form, std::string* out, std::string* error) {
    if (form.kind == Compression::kPlain) {
        out->assign(plain);
        return true;
    }
    if (form.kind != Compression::kGzip) {
        *error = std::string("this build cannot write ") + CompressionName(form.kind) + " files";
        return false;
    }
    z_stream z{};
    const int level = form.level >= 1 && form.level <= 9 ? form.level : Z_DEFAULT_COMPRESSION;
    if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        *error = "cannot start gzip compression";
        return false;
    }
    out->assign(deflateBound(&z, static_cast<uLong>(plain.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(&(*out)[0]);
    z.avail_out = static_cast<uInt>(out->size());
    const int rc = deflate(&z, Z_FINISH);
    out->resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) {
        *error = "gzip compression failed";
        return false;
    }
    return true;
}

}  // namespace qelvan
