// Arbitrary bytes as a compressed file: each form this build reads decodes
// them from memory and streamed in short pieces, and the two must agree
// with each other and with Decompress; the Unix compress codec of the
// builds without libarchive decodes them on its own. The piece sizes
// follow from the input's size and middle byte.
#include "fuzz_support.h"
#include "rinex/compression.h"
#include "rinex/lzw.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

using qelvan::Compression;

constexpr const char* kTarget = "decompress_fuzz";
// A bomb may decode to far more than this; what it gives past here is not read.
constexpr std::size_t kMostRead = std::size_t(32) << 20;

void Require(bool ok, const char* what) { fuzz::Require(ok, kTarget, what); }

bool OneLine(const std::string& error) { return !error.empty() && error.find('\n') == std::string::npos; }

// One reading of bytes as kind; *capped when it gives more than kMostRead.
struct Reading {
    bool opened = false, ok = false, capped = false;
    std::string text;
};

Reading Read(std::unique_ptr<qelvan::ByteSource> source, const std::string& openError, std::size_t piece) {
    Reading r;
    r.opened = source != nullptr;
    if (!r.opened) {
        Require(OneLine(openError), "a decoder that does not open says why in one line");
        return r;
    }
    r.ok = fuzz::ReadAll(*source, piece, kMostRead, &r.text, &r.capped);
    if (!r.ok) {
        Require(OneLine(source->Error()), "a failed read says why in one line");
    }
    return r;
}

bool Same(const Reading& a, const Reading& b) {
    if (a.capped || b.capped) return true;  // both cut short where each read stopped
    // Both fail, at whatever point, or both give the same text.
    if (!a.opened || !a.ok) return !b.opened || !b.ok;
    return b.opened && b.ok && a.text == b.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const unsigned pattern = (static_cast<unsigned>(size) ^ data[size / 2]) * 0x9E3779B1u;
    const std::size_t piece = 1 + pattern % 61;

    const qelvan::Form form = qelvan::DetectForm(bytes);
    Require(form.header.size() <= bytes.size() && bytes.compare(0, form.header.size(), form.header) == 0,
            "the gzip header kept is the first bytes of the file");

    bool anyCapped = false;
    Reading compress;  // libarchive's reading, where it reads Unix compress
    for (Compression kind : {Compression::kGzip, Compression::kUnixCompress, Compression::kBzip2, Compression::kZstd}) {
        if (!qelvan::CanRead(kind)) continue;
        std::string error;
        const Reading memory = Read(qelvan::OpenDecoder(bytes, kind, &error), error, piece);
        error.clear();
        const Reading streamed =
            Read(qelvan::OpenDecoder(std::make_unique<fuzz::PieceSource>(bytes, pattern), kind, &error), error, 4096);
        Require(Same(memory, streamed), "the bytes read from memory and read in pieces differ");
        if (kind == form.kind) anyCapped = memory.capped || streamed.capped;
        if (kind == Compression::kUnixCompress) compress = memory;
    }

    // Decompress holds what the data decodes to: run only where that is small.
    if (!anyCapped) {
        std::string plain = "not cleared", error;
        const bool ok = qelvan::Decompress(bytes, &plain, &error);
        if (!ok) {
            Require(plain.empty() && plain.capacity() <= 15, "a failed decompression holds no text");
            Require(OneLine(error), "a failed decompression says why in one line");
        } else if (form.kind != Compression::kPlain) {
            const Reading memory = Read(qelvan::OpenDecoder(bytes, form.kind, &error), error, 65536);
            Require(memory.ok && memory.text == plain, "Decompress and the decoder differ");
        } else {
            Require(plain == bytes, "plain bytes are given back as they are");
        }
    }

    // The Unix compress codec of the builds without libarchive.
    std::string error;
    const Reading memory = Read(qelvan::OpenLzwDecoder(bytes, &error), error, piece);
    error.clear();
    const Reading streamed =
        Read(qelvan::OpenLzwDecoder(std::make_unique<fuzz::PieceSource>(bytes, pattern), &error), error, 4096);
    Require(Same(memory, streamed), "the LZW codec reads memory and pieces differently");
    if (compress.ok && memory.ok && !compress.capped && !memory.capped)
        Require(compress.text == memory.text, "the LZW codec and libarchive read one stream differently");
    return 0;
}
