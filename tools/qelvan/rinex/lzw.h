// Unix compress (.Z): the LZW streams compress writes and uncompress reads,
// decoded in pieces (in every build) and encoded whole (for the builds
// without libarchive).
#pragma once

#include "rinex/compression.h"

#include <memory>
#include <string>
#include <string_view>

namespace qelvan {

// A source of the bytes a .Z stream holds, read from raw (which it owns)
// or from bytes (which must outlive it). Null with *error set when the
// header is cut short or asks for codes of more than 16 or fewer than 9
// bits. Reading fails (-1, Error() set) on a code that names no string yet
// and when the stream ends inside a code; a cut on a code boundary reads as
// a shorter text, as uncompress reads it.
std::unique_ptr<ByteSource> OpenLzwDecoder(std::unique_ptr<ByteSource> raw, std::string* error);
std::unique_ptr<ByteSource> OpenLzwDecoder(std::string_view bytes, std::string* error);

// plain as compress writes it by default: codes of up to 16 bits in block
// mode, the table cleared when the ratio falls once it is full.
std::string LzwCompress(std::string_view plain);

}  // namespace qelvan
