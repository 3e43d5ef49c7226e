#include "rinex/compression.h"
#include "rinex/lzw.h"

#include <zlib.h>

#ifdef QELVAN_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
#endif
#ifdef QELVAN_HAVE_BZIP2
#include <bzlib.h>
#endif
#ifdef QELVAN_HAVE_ZSTD
#include <zstd.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace qelvan {
namespace {

// Serves twice: the smallest buffer Decompress starts with, and the largest piece ArchiveCompress
// hands to libarchive in one call.
constexpr std::size_t kChunk = 1 << 16;

bool StartsWith(std::string_view bytes, std::string_view magic) {
    return bytes.size() >= magic.size() && bytes.compare(0, magic.size(), magic) == 0;
}

// Input read in pieces from another source (the raw bytes of a file), or
// given whole from memory.
class Input {
public:
    explicit Input(std::unique_ptr<ByteSource> raw) : raw_(std::move(raw)) {}
    explicit Input(std::string_view bytes) : bytes_(bytes) {}
    // Up to size bytes into buffer, or -1 on a read error (Error() says why).
    long Read(char* buffer, std::size_t size) {
        if (!raw_) {
            const std::size_t n = std::min(size, bytes_.size());
            std::memcpy(buffer, bytes_.data(), n);
            bytes_.remove_prefix(n);
            return static_cast<long>(n);
        }
        return raw_->Read(buffer, size);
    }
    bool streamed() const { return raw_ != nullptr; }
    std::unique_ptr<ByteSource> TakeRaw() { return std::move(raw_); }
    std::string_view bytes() const { return bytes_; }
    std::string Error() const { return raw_ ? raw_->Error() : std::string(); }

private:
    std::unique_ptr<ByteSource> raw_;
    // A view, not a copy: the memory must outlive the Input and the source that holds it.
    std::string_view bytes_;
};

// One compressed form: how it is told, named, read and written. A form
// this build has no library for has no reader and no writer.
struct FormSpec;
using Opener = std::unique_ptr<ByteSource> (*)(const FormSpec& spec, Input in, std::string* error);
using Compressor = bool (*)(std::string_view plain, const Form& form, std::string* out, std::string* error);

struct FormSpec {
    Compression kind;
    const char* name;          // as CompressionName gives it
    const char* label;         // as messages name it, with the usual file name ending
    std::string_view magic;    // the bytes every stream of the form starts with
    const char* decompressor;  // the usual command that decompresses it
    Opener open;               // null: not read in this build
    Compressor compress;       // null: not written in this build
};

const FormSpec& Spec(Compression kind);

// ---- Streams laid end to end: gzip members, bzip2 streams, zstd frames ----

// The form's decoder over its input, stream after stream, as its own
// program reads them: a file ends after a whole stream or it is cut; bytes
// after a stream that do not start another are an error. Memory input is
// decoded in place, without a copy.
class StreamSource : public ByteSource {
public:
    StreamSource(const FormSpec& spec, Input in) : spec_(spec), in_(std::move(in)) {
        if (!in_.streamed()) {
            next_ = in_.bytes().data();
            avail_ = in_.bytes().size();
            eof_ = true;
        }
    }

    long Read(char* buffer, std::size_t size) override {
        if (failed_) return -1;
        std::size_t produced = 0;
        size = std::min<std::size_t>(size, UINT_MAX);
        while (produced == 0 && size > 0 && !done_) {
            if (!inStream_) {
                while (avail_ < spec_.magic.size() && !eof_)
                    if (!Fill()) return -1;
                if (avail_ == 0 && started_) {
                    done_ = true;
                    break;
                }
                if (!StartsWith(std::string_view(next_, avail_), spec_.magic))
                    return Fail(std::string("the ") + spec_.label + " data is " +
                                (started_ ? "followed by bytes that are not " + std::string(spec_.name) + " data"
                                          : std::string("not " + std::string(spec_.name) + " data")));
                std::string why;
                if (!Begin(&why)) return Fail(why);
                inStream_ = started_ = true;
            }
            if (avail_ == 0 && !eof_ && !Fill()) return -1;
            // With no input left, a decoder that filled its output last may hold more.
            if (avail_ == 0 && !pending_) return Truncated();
            const std::size_t before = avail_;
            std::size_t n = 0;
            std::string why;
            const Step step = Decode(buffer + produced, size - produced, &n, &why);
            if (step == Step::kError) return Fail(std::string("the ") + spec_.label + " data is corrupt (" + why + ")");
            pending_ = step == Step::kMore && n == size - produced;
            produced += n;
            if (step == Step::kEnd) {
                inStream_ = false;
            } else if (n == 0 && avail_ == before) {
                // The decoder needs more than the input holds.
                if (eof_) return Truncated();
                if (!Fill()) return -1;
            }
        }
        return static_cast<long>(produced);
    }

protected:
    enum class Step { kMore, kEnd, kError };
    // Starts (or restarts) the decoder for the stream at the input.
    virtual bool Begin(std::string* why) = 0;
    // Decodes from next_/avail_ (advancing them) into out; *produced bytes.
    virtual Step Decode(char* out, std::size_t size, std::size_t* produced, std::string* why) = 0;

    const char* next_ = nullptr;
    std::size_t avail_ = 0;

private:
    // More input after what is unread; false on a read error.
    bool Fill() {
        if (!in_.streamed()) {
            eof_ = true;
            return true;
        }
        if (avail_ > 0 && next_ != buffer_) std::memmove(buffer_, next_, avail_);
        next_ = buffer_;
        if (avail_ == sizeof buffer_) return true;
        const long n = in_.Read(buffer_ + avail_, sizeof buffer_ - avail_);
        if (n < 0) {
            Fail(in_.Error());
            return false;
        }
        if (n == 0) eof_ = true;
        avail_ += static_cast<std::size_t>(n);
        return true;
    }
    long Truncated() { return Fail(std::string("the ") + spec_.label + " data is truncated (the file ends inside it)"); }
    long Fail(const std::string& message) {
        error_ = message;
        failed_ = true;
        return -1;
    }

    const FormSpec& spec_;
    Input in_;
    bool eof_ = false, failed_ = false, done_ = false;
    bool inStream_ = false;  // a stream begun and not ended
    bool started_ = false;   // one stream at least
    bool pending_ = false;   // the last decode filled its output
    char buffer_[16384];
};

class GzipSource : public StreamSource {
public:
    using StreamSource::StreamSource;
    ~GzipSource() override {
        if (ready_) inflateEnd(&z_);
    }

private:
    bool Begin(std::string* why) override {
        if (ready_) {
            ready_ = inflateReset(&z_) == Z_OK;
        } else {
            std::memset(&z_, 0, sizeof z_);
            ready_ = inflateInit2(&z_, 15 + 16) == Z_OK;
        }
        if (!ready_) *why = "cannot start gzip decompression";
        return ready_;
    }
    Step Decode(char* out, std::size_t size, std::size_t* produced, std::string* why) override {
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(next_));
        z_.avail_in = static_cast<uInt>(std::min<std::size_t>(avail_, UINT_MAX));
        const uInt in = z_.avail_in;
        z_.next_out = reinterpret_cast<Bytef*>(out);
        z_.avail_out = static_cast<uInt>(size);
        const int rc = inflate(&z_, Z_NO_FLUSH);
        next_ += in - z_.avail_in;
        avail_ -= in - z_.avail_in;
        *produced = size - z_.avail_out;
        if (rc == Z_STREAM_END) return Step::kEnd;
        if (rc == Z_OK || rc == Z_BUF_ERROR) return Step::kMore;
        *why = z_.msg ? z_.msg : "inflate error";
        return Step::kError;
    }
    z_stream z_;
    bool ready_ = false;
};

template <class Source>
std::unique_ptr<ByteSource> OpenStreams(const FormSpec& spec, Input in, std::string*) {
    return std::make_unique<Source>(spec, std::move(in));
}

#ifdef QELVAN_HAVE_BZIP2
// libbz2 gives BZ_CONFIG_ERROR also when it cannot be loaded.
std::string BzipStartError(const char* what, int rc) {
    return std::string("cannot start bzip2 ") + what +
           (rc == BZ_CONFIG_ERROR ? " (libbz2 cannot be loaded or was built wrong)" : " (out of memory)");
}

class Bzip2Source : public StreamSource {
public:
    using StreamSource::StreamSource;
    ~Bzip2Source() override {
        if (ready_) BZ2_bzDecompressEnd(&s_);
    }

private:
    bool Begin(std::string* why) override {
        if (ready_) BZ2_bzDecompressEnd(&s_);
        std::memset(&s_, 0, sizeof s_);
        const int rc = BZ2_bzDecompressInit(&s_, 0, 0);
        ready_ = rc == BZ_OK;
        if (!ready_) *why = BzipStartError("decompression", rc);
        return ready_;
    }
    Step Decode(char* out, std::size_t size, std::size_t* produced, std::string* why) override {
        s_.next_in = const_cast<char*>(next_);
        s_.avail_in = static_cast<unsigned>(std::min<std::size_t>(avail_, UINT_MAX));
        const unsigned in = s_.avail_in;
        s_.next_out = out;
        s_.avail_out = static_cast<unsigned>(size);
        const int rc = BZ2_bzDecompress(&s_);
        next_ += in - s_.avail_in;
        avail_ -= in - s_.avail_in;
        *produced = size - s_.avail_out;
        if (rc == BZ_STREAM_END) return Step::kEnd;
        if (rc == BZ_OK) return Step::kMore;
        *why = rc == BZ_MEM_ERROR ? "out of memory" : rc == BZ_DATA_ERROR_MAGIC ? "no bzip2 stream header" : "bad block data";
        return Step::kError;
    }
    bz_stream s_;
    bool ready_ = false;
};

bool Bzip2Compress(std::string_view plain, const Form& form, std::string* out, std::string* error) {
    bz_stream s;
    std::memset(&s, 0, sizeof s);
    const int blocks = form.level >= 1 && form.level <= 9 ? form.level : 9;
    if (const int rc = BZ2_bzCompressInit(&s, blocks, 0, 0); rc != BZ_OK) {
        *error = BzipStartError("compression", rc);
        return false;
    }
    out->assign(std::max<std::size_t>(plain.size() / 4, 1024), '\0');
    std::size_t used = 0;
    int rc = BZ_RUN_OK;
    for (;;) {
        const std::size_t in = std::min<std::size_t>(plain.size(), UINT_MAX);
        s.next_in = const_cast<char*>(plain.data());
        s.avail_in = static_cast<unsigned>(in);
        if (used == out->size()) out->resize(out->size() * 2);
        const std::size_t room = std::min<std::size_t>(out->size() - used, UINT_MAX);
        s.next_out = &(*out)[used];
        s.avail_out = static_cast<unsigned>(room);
        rc = BZ2_bzCompress(&s, in == plain.size() ? BZ_FINISH : BZ_RUN);
        plain.remove_prefix(in - s.avail_in);
        used += room - s.avail_out;
        if (rc == BZ_STREAM_END || (rc != BZ_RUN_OK && rc != BZ_FINISH_OK)) break;
    }
    BZ2_bzCompressEnd(&s);
    out->resize(used);
    if (rc != BZ_STREAM_END) *error = "cannot compress as bzip2 (.bz2)";
    return rc == BZ_STREAM_END;
}
#endif

#ifdef QELVAN_HAVE_ZSTD
class ZstdSource : public StreamSource {
public:
    using StreamSource::StreamSource;
    ~ZstdSource() override { ZSTD_freeDCtx(d_); }

private:
    bool Begin(std::string* why) override {
        if (d_ == nullptr) d_ = ZSTD_createDCtx();
        else ZSTD_DCtx_reset(d_, ZSTD_reset_session_only);
        if (d_ == nullptr) *why = std::string("cannot start zstd decompression: ") + ZSTD_getErrorName(std::size_t(-1));
        return d_ != nullptr;
    }
    Step Decode(char* out, std::size_t size, std::size_t* produced, std::string* why) override {
        ZSTD_inBuffer in{next_, avail_, 0};
        ZSTD_outBuffer to{out, size, 0};
        const std::size_t rc = ZSTD_decompressStream(d_, &to, &in);
        next_ += in.pos;
        avail_ -= in.pos;
        *produced = to.pos;
        if (ZSTD_isError(rc)) {
            *why = ZSTD_getErrorName(rc);
            return Step::kError;
        }
        return rc == 0 ? Step::kEnd : Step::kMore;
    }
    ZSTD_DCtx* d_ = nullptr;
};

bool ZstdCompress(std::string_view plain, const Form& form, std::string* out, std::string* error) {
    out->resize(ZSTD_compressBound(plain.size()));
    const std::size_t n = ZSTD_compress(&(*out)[0], out->size(), plain.data(), plain.size(),
                                        form.level > 0 ? form.level : ZSTD_CLEVEL_DEFAULT);
    if (ZSTD_isError(n)) {
        *error = std::string("cannot compress as zstd (.zst): ") + ZSTD_getErrorName(n);
        return false;
    }
    out->resize(n);
    return true;
}
#endif

// ---- Unix compress ---------------------------------------------------------

// Read through lzw.h in every build: libarchive's reader takes a text that
// starts like a compressed stream for one and decodes it again. Written
// through libarchive where the build has it.
std::unique_ptr<ByteSource> OpenLzw(const FormSpec&, Input in, std::string* error) {
    return in.streamed() ? OpenLzwDecoder(in.TakeRaw(), error) : OpenLzwDecoder(in.bytes(), error);
}

#ifdef QELVAN_HAVE_LIBARCHIVE
la_ssize_t AppendToString(archive*, void* out, const void* buffer, size_t size) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(buffer), size);
    return static_cast<la_ssize_t>(size);
}

bool CompressCompress(std::string_view plain, const Form& form, std::string* out, std::string* error) {
    archive* a = archive_write_new();
    int rc = archive_write_add_filter_compress(a);
    out->clear();
    out->reserve(plain.size() / 2 + 1024);
    archive_entry* entry = archive_entry_new();
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_pathname(entry, "data");
    archive_entry_set_size(entry, static_cast<la_int64_t>(plain.size()));
    // One block as long as the data: no padding after the compressed bytes.
    if (rc >= ARCHIVE_WARN) rc = archive_write_set_format_raw(a);
    if (rc >= ARCHIVE_WARN) rc = archive_write_set_bytes_in_last_block(a, 1);
    if (rc >= ARCHIVE_WARN) rc = archive_write_open(a, out, nullptr, AppendToString, nullptr);
    if (rc >= ARCHIVE_WARN) rc = archive_write_header(a, entry);
    while (rc >= ARCHIVE_WARN && !plain.empty()) {
        const la_ssize_t n = archive_write_data(a, plain.data(), std::min(plain.size(), kChunk));
        if (n <= 0) rc = ARCHIVE_FATAL;
        else plain.remove_prefix(static_cast<std::size_t>(n));
    }
    if (rc >= ARCHIVE_WARN) rc = archive_write_close(a);
    if (rc < ARCHIVE_WARN) {
        const char* why = archive_error_string(a);
        *error = std::string("cannot compress as ") + Spec(form.kind).label + (why ? std::string(": ") + why : std::string());
    }
    archive_entry_free(entry);
    archive_write_free(a);
    return rc >= ARCHIVE_WARN;
}
#endif

// ---- gzip, through zlib ----------------------------------------------------

void PutLittleEndian(std::uint32_t value, std::string* out) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The first member's header as it stands: the fixed ten bytes, then the
// extra field, name, comment and header CRC its flags announce. Empty when
// it is not whole or not a deflate member.
std::string GzipHeader(std::string_view bytes) {
    if (bytes.size() < 10 || static_cast<unsigned char>(bytes[2]) != 8) return "";
    const unsigned flags = static_cast<unsigned char>(bytes[3]);
    if (flags & 0xE0) return "";  // reserved bits: not a member gzip writes
    std::size_t at = 10;
    if (flags & 0x04) {  // FEXTRA
        if (bytes.size() < at + 2) return "";
        at += 2 + (static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
    }
    for (unsigned flag : {0x08u, 0x10u}) {  // FNAME, FCOMMENT: ended by a zero byte
        if (!(flags & flag)) continue;
        const std::size_t end = at < bytes.size() ? bytes.find('\0', at) : std::string_view::npos;
        if (end == std::string_view::npos) return "";
        at = end + 1;
    }
    if (flags & 0x02) at += 2;  // FHCRC
    return at <= bytes.size() ? std::string(bytes.substr(0, at)) : "";
}

// One member: the header given (else zlib's: no name, no time, this
// system's OS byte), the deflate data, its CRC and size.
bool GzipCompress(std::string_view plain, const Form& form, std::string* out, std::string* error) {
    z_stream z;
    std::memset(&z, 0, sizeof z);
    const int level = form.level >= 0 && form.level <= 9 ? form.level : Z_DEFAULT_COMPRESSION;
    const bool ownHeader = !form.header.empty();
    if (deflateInit2(&z, level, Z_DEFLATED, ownHeader ? -15 : 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        *error = "cannot start gzip compression";
        return false;
    }
    // One pass into room for the worst case: no copy of the output.
    const uLong bound = plain.size() < ULONG_MAX / 2 ? deflateBound(&z, static_cast<uLong>(plain.size())) : 0;
    *out = form.header;
    std::size_t used = out->size();
    out->resize(used + std::max<std::size_t>(bound, 1024) + 8);
    uLong crc = crc32(0L, Z_NULL, 0);
    const std::uint32_t size = static_cast<std::uint32_t>(plain.size());  // modulo 2^32, as gzip keeps it
    int rc = Z_OK;
    while (rc == Z_OK || rc == Z_BUF_ERROR) {
        if (z.avail_in == 0 && !plain.empty()) {
            const std::size_t n = std::min<std::size_t>(plain.size(), UINT_MAX);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
            z.avail_in = static_cast<uInt>(n);
            if (ownHeader) crc = crc32(crc, z.next_in, z.avail_in);
            plain.remove_prefix(n);
        }
        if (used == out->size()) out->resize(out->size() * 2);
        const std::size_t room = std::min<std::size_t>(out->size() - used, UINT_MAX);
        z.next_out = reinterpret_cast<Bytef*>(&(*out)[used]);
        z.avail_out = static_cast<uInt>(room);
        rc = deflate(&z, plain.empty() ? Z_FINISH : Z_NO_FLUSH);
        used += room - z.avail_out;
    }
    deflateEnd(&z);
    out->resize(used);
    if (rc != Z_STREAM_END) {
        *error = "cannot compress as gzip";
        return false;
    }
    if (ownHeader) {
        PutLittleEndian(static_cast<std::uint32_t>(crc), out);
        PutLittleEndian(size, out);
    }
    return true;
}

// Plain bytes are given as they are.
class PlainSource : public ByteSource {
public:
    explicit PlainSource(Input in) : in_(std::move(in)) {}
    long Read(char* buffer, std::size_t size) override { return in_.Read(buffer, size); }

private:
    Input in_;
};

std::unique_ptr<ByteSource> OpenPlain(const FormSpec&, Input in, std::string*) {
    return std::make_unique<PlainSource>(std::move(in));
}

bool PlainCompress(std::string_view plain, const Form&, std::string* out, std::string*) {
    out->assign(plain);
    return true;
}

#ifndef QELVAN_HAVE_LIBARCHIVE
bool LzwCompressForm(std::string_view plain, const Form&, std::string* out, std::string*) {
    *out = LzwCompress(plain);
    return true;
}
#endif

// Every form, plain first; the others are told by their magic bytes.
const FormSpec kForms[] = {
    {Compression::kPlain, "plain", "plain", "", "", OpenPlain, PlainCompress},
    {Compression::kGzip, "gzip", "gzip", std::string_view("\x1F\x8B", 2), "gzip -d", OpenStreams<GzipSource>,
     GzipCompress},
#ifdef QELVAN_HAVE_LIBARCHIVE
    {Compression::kUnixCompress, "compress", "Unix compress (.Z)", std::string_view("\x1F\x9D", 2),
     "gzip -d reads .Z files", OpenLzw, CompressCompress},
#else
    {Compression::kUnixCompress, "compress", "Unix compress (.Z)", std::string_view("\x1F\x9D", 2),
     "gzip -d reads .Z files", OpenLzw, LzwCompressForm},
#endif
#ifdef QELVAN_HAVE_BZIP2
    {Compression::kBzip2, "bzip2", "bzip2 (.bz2)", "BZh", "bzip2 -d", OpenStreams<Bzip2Source>, Bzip2Compress},
#else
    {Compression::kBzip2, "bzip2", "bzip2 (.bz2)", "BZh", "bzip2 -d", nullptr, nullptr},
#endif
#ifdef QELVAN_HAVE_ZSTD
    {Compression::kZstd, "zstd", "zstd (.zst)", std::string_view("\x28\xB5\x2F\xFD", 4), "zstd -d",
     OpenStreams<ZstdSource>, ZstdCompress},
#else
    {Compression::kZstd, "zstd", "zstd (.zst)", std::string_view("\x28\xB5\x2F\xFD", 4), "zstd -d", nullptr, nullptr},
#endif
};

const FormSpec& Spec(Compression kind) {
    for (const FormSpec& spec : kForms)
        if (spec.kind == kind) return spec;
    return kForms[0];
}

std::string CannotRead(const FormSpec& spec) {
    std::string read;
    for (const FormSpec& s : kForms)
        if (s.open != nullptr) read += std::string(read.empty() ? "" : ", ") + s.name;
    return std::string("a ") + spec.label + " file, which this build of qelvan cannot read (it reads " + read +
           " files); decompress it first (" + spec.decompressor + ") or use a build that reads it";
}

std::unique_ptr<ByteSource> Open(Input in, Compression kind, std::string* error) {
    const FormSpec& spec = Spec(kind);
    if (spec.open == nullptr) {
        *error = CannotRead(spec);
        return nullptr;
    }
    return spec.open(spec, std::move(in), error);
}

}  // namespace

Form DetectForm(std::string_view fileBytes) {
    Form form;
    for (const FormSpec& spec : kForms)
        if (!spec.magic.empty() && StartsWith(fileBytes, spec.magic)) form.kind = spec.kind;
    if (form.kind == Compression::kGzip) {
        if (fileBytes.size() > 8) form.level = fileBytes[8] == 2 ? 9 : fileBytes[8] == 4 ? 1 : -1;
        form.header = GzipHeader(fileBytes);
    } else if (form.kind == Compression::kBzip2) {
        if (fileBytes.size() > 3 && fileBytes[3] >= '1' && fileBytes[3] <= '9') form.level = fileBytes[3] - '0';
    }
    return form;
}

const char* CompressionName(Compression kind) { return Spec(kind).name; }

bool CanRead(Compression kind) { return Spec(kind).open != nullptr; }

bool CanWrite(Compression kind) { return Spec(kind).compress != nullptr; }

std::unique_ptr<ByteSource> OpenDecoder(std::unique_ptr<ByteSource> raw, Compression kind, std::string* error) {
    return Open(Input(std::move(raw)), kind, error);
}

std::unique_ptr<ByteSource> OpenDecoder(std::string_view bytes, Compression kind, std::string* error) {
    return Open(Input(bytes), kind, error);
}

bool Decompress(std::string_view fileBytes, std::string* plain, std::string* error) {
    const Form form = DetectForm(fileBytes);
    if (form.kind == Compression::kPlain) {
        plain->assign(fileBytes);
        return true;
    }
    std::string().swap(*plain);
    std::unique_ptr<ByteSource> source = OpenDecoder(fileBytes, form.kind, error);
    if (!source) return false;
    // Room for what the data is likely to give, read straight into place:
    // for gzip the size its last member's trailer gives. What a size field
    // says is believed only up to kMostRatio times the file's own size, so
    // that no forged field makes a read hold more than the bytes it decodes
    // (they grow the text as they come, doubling it).
    constexpr std::size_t kMostRatio = 8;
    constexpr std::size_t kMaxGuess = std::size_t(1) << 28;
    const std::size_t most = std::min(fileBytes.size(), kMaxGuess / kMostRatio) * kMostRatio;
    std::size_t guess = std::min(fileBytes.size(), kMaxGuess / 4) * 4;
    if (form.kind == Compression::kGzip && fileBytes.size() >= 18) {
        const auto* end = reinterpret_cast<const unsigned char*>(fileBytes.data() + fileBytes.size());
        guess = end[-4] | end[-3] << 8 | end[-2] << 16 | std::uint32_t(end[-1]) << 24;
    }
    plain->resize(std::max<std::size_t>(std::min(guess, most) + 1, kChunk));  // + 1: the read that finds the end
    std::size_t used = 0;
    for (;;) {
        if (used == plain->size()) plain->resize(plain->size() * 2);
        const std::size_t room = std::min<std::size_t>(plain->size() - used, 1 << 30);
        const long n = source->Read(&(*plain)[used], room);
        if (n < 0) {
            *error = source->Error();
            std::string().swap(*plain);
            return false;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    plain->resize(used);
    // What doubling left unused goes back.
    if (plain->capacity() - used > used / 4 + kChunk) plain->shrink_to_fit();
    return true;
}

bool Compress(std::string_view plain, const Form& form, std::string* out, std::string* error) {
    const FormSpec& spec = Spec(form.kind);
    if (spec.compress == nullptr) {
        *error = std::string("this build of qelvan cannot write ") + spec.label + " files";
        return false;
    }
    if (plain.empty() && form.kind == Compression::kUnixCompress) {
        *error = std::string("an empty file is not written as ") + spec.label + ": libarchive would not read it back";
        return false;
    }
    return spec.compress(plain, form, out, error);
}

}  // namespace qelvan
