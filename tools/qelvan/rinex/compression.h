// The compressed forms RINEX files are kept in, told by their first bytes,
// and whole files decompressed and compressed again in the form they had.
// Gzip goes through zlib in every build; bzip2 through libbz2, zstd through
// libzstd where the build has them (natively, each loaded on the first file
// that needs it; not on Windows). Unix compress is read through lzw.h in
// every build and written through libarchive where the build has it (loaded
// likewise), else through lzw.h.
// The forms are one table in compression.cpp.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace qelvan {

enum class Compression { kPlain, kGzip, kUnixCompress, kBzip2, kZstd };

// How a file is compressed. level -1 writes each library's default: zlib's
// (6) for gzip, libbz2's largest blocks (9) for bzip2 and libzstd's (3) for
// zstd; Unix compress has no level.
struct Form {
    Form(Compression k = Compression::kPlain, int l = -1) : kind(k), level(l) {}
    Compression kind;
    int level;
    // gzip: the first member's header as the file has it (name, time, OS,
    // flags, extra field, comment), written back as it was; empty: zlib's.
    std::string header;
};

// The kind from the magic bytes; for gzip the level from the header's XFL
// byte (2: 9, the best; 4: 1, the fastest; else the default) and the whole
// header of its first member when the bytes hold it, for bzip2 the block
// size digit ("BZh9": 9). Anything else is plain.
Form DetectForm(std::string_view fileBytes);

// "plain", "gzip", "compress", "bzip2", "zstd".
const char* CompressionName(Compression kind);

// True when this build reads, or writes, files of that kind.
bool CanRead(Compression kind);
bool CanWrite(Compression kind);

// The bytes of a whole file before compression: every gzip member, bzip2
// stream or zstd frame in turn, as gzip -d, bzip2 -d and zstd -d read them.
// False with *error set (one line) when the data is corrupt, cut inside a
// stream, followed by bytes that start no other stream, or of a kind not
// read here; *plain is then empty and holds no memory. A Unix compress
// stream marks no end: one cut after its header on a code boundary reads as
// a shorter text. What the text holds is bounded by what the data decodes
// to, whatever a size field claims.
bool Decompress(std::string_view fileBytes, std::string* plain, std::string* error);

// plain compressed in form into *out, one stream. Gzip keeps form.header
// as it is, so that only the deflate data, its CRC and its size change.
// Empty text is not written as Unix compress (an error): libarchive reads
// no empty data back.
bool Compress(std::string_view plain, const Form& form, std::string* out, std::string* error);

// ---- Reading in pieces, for a file's first lines ----------------------------

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to size bytes into buffer; 0 at the end. On a read or data error
    // returns -1 and Error() says what went wrong.
    virtual long Read(char* buffer, std::size_t size) = 0;
    const std::string& Error() const { return error_; }

protected:
    std::string error_;
};

// A source of the bytes before compression of kind, read from raw (the
// file's own bytes, which it owns; a plain kind is raw itself) or from bytes
// (which must outlive it). Null with *error set when this build cannot read
// that kind or the data cannot be started.
std::unique_ptr<ByteSource> OpenDecoder(std::unique_ptr<ByteSource> raw, Compression kind, std::string* error);
std::unique_ptr<ByteSource> OpenDecoder(std::string_view bytes, Compression kind, std::string* error);

}  // namespace qelvan
