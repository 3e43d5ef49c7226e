// Arbitrary bytes as the text of a file: compressed in every form this
// build writes (at a level and, for gzip, with a header the input picks),
// then read back, must give the same bytes; the Unix compress codec of the
// builds without libarchive must read back what it writes and what
// libarchive writes, and libarchive what it writes.
#include "fuzz_support.h"
#include "rinex/compression.h"
#include "rinex/lzw.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace {

using qelvan::Compression;

constexpr const char* kTarget = "roundtrip_fuzz";

void Require(bool ok, const char* what) { fuzz::Require(ok, kTarget, what); }

// What an LZW stream decodes to through the codec, read in pieces.
bool LzwRead(std::string_view z, unsigned pattern, std::string* text) {
    std::string error;
    auto source = qelvan::OpenLzwDecoder(std::make_unique<fuzz::PieceSource>(z, pattern), &error);
    bool capped = false;
    return source && fuzz::ReadAll(*source, 1 + pattern % 4093, std::size_t(-1), text, &capped);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned choice = data[0];
    const std::string_view plain(reinterpret_cast<const char*>(data) + 1, size - 1);
    const unsigned pattern = choice * 0x9E3779B1u;

    for (Compression kind : {Compression::kGzip, Compression::kUnixCompress, Compression::kBzip2, Compression::kZstd}) {
        if (!qelvan::CanWrite(kind)) continue;
        qelvan::Form form(kind, static_cast<int>(choice % 12) - 1);
        if (kind == Compression::kGzip && (choice & 0x80)) {
            // A header with a name, a comment and an extra field, as another gzip wrote it.
            static const char kHeader[] = "\x1F\x8B\x08\x1C\x00\x00\x00\x00\x02\x03\x02\x00XYname\0comment";
            form.header.assign(kHeader, sizeof kHeader);
        }
        std::string z, error;
        if (!qelvan::Compress(plain, form, &z, &error)) {
            Require(plain.empty() && kind == Compression::kUnixCompress, "compression fails only where it must");
            continue;
        }
        const qelvan::Form detected = qelvan::DetectForm(z);
        Require(detected.kind == kind, "a compressed file is told as its form");
        if (kind == Compression::kGzip)
            Require(detected.header == form.header || form.header.empty(), "the gzip header is kept as given");
        std::string back;
        if (!qelvan::Decompress(z, &back, &error)) {
            std::fprintf(stderr, "%s: %s: %s\n", kTarget, qelvan::CompressionName(kind), error.c_str());
            Require(false, "what was compressed decompresses");
        }
        Require(back == plain, "what was compressed decompresses to the same bytes");
        if (kind == Compression::kUnixCompress) {
            std::string text;
            Require(LzwRead(z, pattern, &text) && text == plain, "the LZW codec reads what libarchive writes");
        }
    }

    const std::string z = qelvan::LzwCompress(plain);
    std::string text;
    Require(LzwRead(z, pattern, &text) && text == plain, "the LZW codec reads back what it writes");
    if (qelvan::CanRead(Compression::kUnixCompress) && !plain.empty()) {
        std::string back, error;
        Require(qelvan::Decompress(z, &back, &error) && back == plain, "libarchive reads what the LZW codec writes");
    }
    return 0;
}
