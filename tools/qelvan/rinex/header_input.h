// The bytes of a file as it was before compression: plain files as they
// are, gzip (every member, as gzip -d reads them) through zlib, Unix
// compress (.Z) through libarchive where the build has it. The kind is
// told by the file's first bytes, not its name.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace qelvan {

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

// Opens path for reading, never for writing. Returns null with *error set
// when the file cannot be opened or its compression cannot be read here.
std::unique_ptr<ByteSource> OpenDecompressed(const std::string& path, std::string* error);

// True when this build reads Unix compress (.Z) files.
bool ReadsUnixCompress();

}  // namespace qelvan
