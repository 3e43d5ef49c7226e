// The bytes of a file as it was before compression, for reading its first
// lines: plain, gzip (every member, as gzip -d reads them), and natively
// Unix compress, bzip2 and zstd (see rinex/compression.h). The kind is told
// by the file's first bytes, not its name.
#pragma once

#include "rinex/compression.h"

#include <memory>
#include <string>

namespace qelvan {

// Opens path for reading, never for writing; "-" is standard input (read
// in binary), taken whole. Returns null with *error set when the file cannot
// be opened or its compression cannot be read in this build.
std::unique_ptr<ByteSource> OpenDecompressed(const std::string& path, std::string* error);

}  // namespace qelvan
