// The compressed forms RINEX files are kept in, told by their first bytes,
// and whole files decompressed and compressed again in the form they had.
// Gzip goes through zlib in every build; Unix compress, bzip2 and zstd go
// through libarchive where the build has it (natively, not on Windows), and
// Unix compress through lzw.h where it has not.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace qelvan {

enum class Compression { kPlain, kGzip, kUnixCompress, kBzip2, kZstd };

// How a file is compressed. level -1 writes each library's default: zlib's
// (6) for gzip, libarchive's for bzip2 (9) and zstd (3); Unix compress has
// no level.
struct Form {
    Compression kind = Compression::kPlain;
    int level = -1;
};

// The kind from the magic bytes; for gzip the level from the header's XFL
// byte (2: 9, the best; 4: 1, the fastest; else the default), for bzip2 the
// block size digit ("BZh9": 9). Anything else is plain.
Form DetectForm(std::string_view fileBytes);

// "plain", "gzip", "compress", "bzip2", "zstd".
const char* CompressionName(Compression kind);

// True when this build reads, or writes, files of that kind.
bool CanRead(Compression kind);
bool CanWrite(Compression kind);

// The bytes of a whole file before compression: every gzip member in turn,
// as gzip -d reads them. False with *error set (one line) when the data is
// corrupt, truncated, followed by other bytes, or of a kind not read here;
// *plain is then empty. A Unix compress stream marks no end: one cut after
// its header on a code boundary reads as a shorter text.
bool Decompress(std::string_view fileBytes, std::string* plain, std::string* error);

// plain compressed in form into *out. Gzip is one member with a header of
// zlib's (no file name, no time, the OS byte of the build's system), so a
// file written back keeps its data and level but not the original header's
// name field. Empty text is written only plain or as gzip (else an error):
// libarchive reads no empty data back.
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
