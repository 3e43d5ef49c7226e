// The compressed forms of a file as a whole: told by its first bytes,
// decompressed and compressed back in the same form.
#pragma once

#include <string>
#include <string_view>

namespace qelvan {

enum class Compression { kPlain, kGzip, kUnixCompress, kBzip2, kZstd };

// A file's form; level: the compression level the file was likely written
// with, -1 when it cannot be told (the compressor's default is then used).
struct Form {
    Compression kind = Compression::kPlain;
    int level = -1;
};

Form DetectForm(std::string_view fileBytes);
const char* CompressionName(Compression kind);
// True when this build writes the form.
bool CanWrite(Compression kind);
// The bytes before compression; false with *error when they cannot be read.
bool Decompress(std::string_view fileBytes, std::string* plain, std::string* error);
// plain in the given form; false with *error when this build cannot write it.
bool Compress(std::string_view plain, const Form& form, std::string* out, std::string* error);

}  // namespace qelvan
