#include "rinex/compression.h"

#include <zlib.h>

#ifdef QELVAN_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

namespace qelvan {
namespace {

constexpr char kGzipMagic[] = "\x1F\x8B";
constexpr char kCompressMagic[] = "\x1F\x9D";
constexpr char kBzip2Magic[] = "BZh";
constexpr char kZstdMagic[] = "\x28\xB5\x2F\xFD";
constexpr std::size_t kChunk = 1 << 16;

bool StartsWith(std::string_view bytes, std::string_view magic) {
    return bytes.size() >= magic.size() && bytes.compare(0, magic.size(), magic) == 0;
}

// The kind as messages name it, with the usual file name ending.
std::string Label(Compression kind) {
    switch (kind) {
    case Compression::kGzip: return "gzip";
    case Compression::kUnixCompress: return "Unix compress (.Z)";
    case Compression::kBzip2: return "bzip2 (.bz2)";
    case Compression::kZstd: return "zstd (.zst)";
    case Compression::kPlain: break;
    }
    return "plain";
}

std::string CannotRead(Compression kind) {
    const char* tool = kind == Compression::kUnixCompress ? "gzip -d reads .Z files"
                       : kind == Compression::kBzip2      ? "bzip2 -d"
                                                          : "zstd -d";
    return "a " + Label(kind) + " file, which this build of qelvan cannot read (it reads plain and gzip files); "
           "decompress it first (" + tool + ") or use a build that has libarchive";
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
    std::string_view bytes() const { return bytes_; }
    std::string Error() const { return raw_ ? raw_->Error() : std::string(); }

private:
    std::unique_ptr<ByteSource> raw_;
    std::string_view bytes_;
};

// Memory given as it is.
class PlainSource : public ByteSource {
public:
    explicit PlainSource(std::string_view bytes) : in_(bytes) {}
    long Read(char* buffer, std::size_t size) override { return in_.Read(buffer, size); }

private:
    Input in_;
};

// Inflates every gzip member in turn, as gzip -d does: a file may be several
// members laid end to end. Bytes after a member that start no other member
// are an error. Memory input is inflated in place, without a copy.
class GzipSource : public ByteSource {
public:
    template <class T>
    explicit GzipSource(T from) : in_(std::move(from)) {
        std::memset(&z_, 0, sizeof z_);
        ok_ = inflateInit2(&z_, 15 + 16) == Z_OK;
        if (!ok_) error_ = "cannot start gzip decompression";
        if (!in_.streamed()) {
            rest_ = in_.bytes();
            Take();
        }
    }
    ~GzipSource() override { inflateEnd(&z_); }
    long Read(char* buffer, std::size_t size) override {
        if (!ok_) return -1;
        if (done_) return 0;
        size = std::min<std::size_t>(size, UINT_MAX);
        z_.next_out = reinterpret_cast<Bytef*>(buffer);
        z_.avail_out = static_cast<uInt>(size);
        while (z_.avail_out == size && !done_) {
            if (z_.avail_in == 0) {
                if (Fill() < 0) return -1;
                if (z_.avail_in == 0) return Fail("the gzip data is truncated (the file ends inside it)");
            }
            const int rc = inflate(&z_, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                if (NextMember() < 0) return -1;
                continue;
            }
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                return Fail(std::string("the gzip data is corrupt (") + (z_.msg ? z_.msg : "inflate error") + ")");
        }
        return static_cast<long>(size - z_.avail_out);
    }

private:
    // Memory input: the next part of it, as much as zlib takes at once.
    void Take() {
        const std::size_t n = std::min<std::size_t>(rest_.size(), UINT_MAX);
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rest_.data()));
        z_.avail_in = static_cast<uInt>(n);
        rest_.remove_prefix(n);
    }

    // More input after what is unread; -1 on a read error.
    long Fill() {
        if (!in_.streamed()) {
            if (z_.avail_in == 0) Take();
            return 0;
        }
        if (z_.avail_in > 0) std::memmove(buffer_, z_.next_in, z_.avail_in);
        const long n = in_.Read(reinterpret_cast<char*>(buffer_) + z_.avail_in, sizeof buffer_ - z_.avail_in);
        if (n < 0) return Fail(in_.Error());
        z_.next_in = buffer_;
        z_.avail_in += static_cast<uInt>(n);
        return 0;
    }

    // After a member's end: the next member starts, or the input ends.
    long NextMember() {
        if (z_.avail_in < 2 && Fill() < 0) return -1;
        if (z_.avail_in == 0) {
            done_ = true;
            return 0;
        }
        if (z_.avail_in < 2 || std::memcmp(z_.next_in, kGzipMagic, 2) != 0)
            return Fail("the gzip data is followed by bytes that are not gzip data");
        if (inflateReset(&z_) != Z_OK) return Fail("cannot restart gzip decompression");
        return 0;
    }

    long Fail(const std::string& message) {
        error_ = message;
        ok_ = false;
        return -1;
    }
    Input in_;
    std::string_view rest_;
    z_stream z_;
    Bytef buffer_[16384];
    bool ok_ = false;
    bool done_ = false;
};

#ifdef QELVAN_HAVE_LIBARCHIVE
int FilterCode(Compression kind) {
    return kind == Compression::kUnixCompress ? ARCHIVE_FILTER_COMPRESS
           : kind == Compression::kBzip2      ? ARCHIVE_FILTER_BZIP2
                                              : ARCHIVE_FILTER_ZSTD;
}

// Unix compress, bzip2 and zstd: libarchive's filters over its raw format.
class ArchiveSource : public ByteSource {
public:
    template <class T>
    ArchiveSource(T from, Compression kind) : in_(std::move(from)), kind_(kind), a_(archive_read_new()) {
        if (a_ == nullptr) {
            error_ = "cannot read " + Label(kind_) + " data: " + archive_error_string(nullptr);
            ok_ = false;
            return;
        }
        archive_read_support_filter_all(a_);
        archive_read_support_format_raw(a_);
        const int rc = in_.streamed() ? archive_read_open(a_, this, nullptr, &ArchiveSource::Pull, nullptr)
                                      : archive_read_open_memory(a_, in_.bytes().data(), in_.bytes().size());
        archive_entry* entry = nullptr;
        if (rc != ARCHIVE_OK || archive_read_next_header(a_, &entry) != ARCHIVE_OK) {
            Fail();
        } else if (archive_filter_code(a_, 0) != FilterCode(kind)) {
            // Too short for the filter to know it: read raw, it would pass
            // the compressed bytes through as text.
            error_ = "the " + Label(kind_) + " data is truncated (the file ends inside its header)";
            ok_ = false;
        }
    }
    ~ArchiveSource() override { archive_read_free(a_); }
    long Read(char* buffer, std::size_t size) override {
        if (!ok_) return -1;
        const la_ssize_t n = archive_read_data(a_, buffer, size);
        if (n < 0) {
            Fail();
            return -1;
        }
        return static_cast<long>(n);
    }
    bool ok() const { return ok_; }

private:
    // libarchive's read callback over a streamed input.
    static la_ssize_t Pull(archive* a, void* self, const void** buffer) {
        auto* source = static_cast<ArchiveSource*>(self);
        *buffer = source->buffer_;
        const long n = source->in_.Read(source->buffer_, sizeof source->buffer_);
        if (n < 0) archive_set_error(a, EIO, "%s", source->in_.Error().c_str());
        return n;
    }
    void Fail() {
        const char* why = archive_error_string(a_);
        error_ = "the " + Label(kind_) + " data is corrupt or truncated" +
                 (why ? std::string(" (") + why + ")" : std::string());
        ok_ = false;
    }
    Input in_;  // closed after a_ is freed
    Compression kind_;
    archive* a_;
    bool ok_ = true;
    char buffer_[16384];
};

la_ssize_t AppendToString(archive*, void* out, const void* buffer, size_t size) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(buffer), size);
    return static_cast<la_ssize_t>(size);
}

bool ArchiveCompress(std::string_view plain, const Form& form, std::string* out, std::string* error) {
    archive* a = archive_write_new();
    int rc = form.kind == Compression::kUnixCompress ? archive_write_add_filter_compress(a)
             : form.kind == Compression::kBzip2      ? archive_write_add_filter_bzip2(a)
                                                     : archive_write_add_filter_zstd(a);
    if (rc >= ARCHIVE_WARN && form.level >= 0 && form.kind != Compression::kUnixCompress)
        rc = archive_write_set_filter_option(a, nullptr, "compression-level", std::to_string(form.level).c_str());
    out->clear();
    out->reserve(plain.size() / 4 + 1024);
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
        *error = "cannot compress as " + Label(form.kind) + (why ? std::string(": ") + why : std::string());
    }
    archive_entry_free(entry);
    archive_write_free(a);
    return rc >= ARCHIVE_WARN;
}
#endif

bool GzipCompress(std::string_view plain, const Form& form, std::string* out, std::string* error) {
    z_stream z;
    std::memset(&z, 0, sizeof z);
    const int level = form.level >= 0 && form.level <= 9 ? form.level : Z_DEFAULT_COMPRESSION;
    if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        *error = "cannot start gzip compression";
        return false;
    }
    // One pass into room for the worst case: no copy of the output.
    const uLong bound = plain.size() < ULONG_MAX / 2 ? deflateBound(&z, static_cast<uLong>(plain.size())) : 0;
    out->resize(std::max<std::size_t>(bound, 1024));
    std::size_t used = 0;
    int rc = Z_OK;
    while (rc == Z_OK || rc == Z_BUF_ERROR) {
        if (z.avail_in == 0 && !plain.empty()) {
            const std::size_t n = std::min<std::size_t>(plain.size(), UINT_MAX);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
            z.avail_in = static_cast<uInt>(n);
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
    return true;
}

std::unique_ptr<ByteSource> Plain(std::unique_ptr<ByteSource> raw) { return raw; }
std::unique_ptr<ByteSource> Plain(std::string_view bytes) { return std::make_unique<PlainSource>(bytes); }

template <class T>
std::unique_ptr<ByteSource> Open(T from, Compression kind, std::string* error) {
    if (!CanRead(kind)) {
        *error = CannotRead(kind);
        return nullptr;
    }
    switch (kind) {
    case Compression::kPlain: return Plain(std::move(from));
    case Compression::kGzip: return std::make_unique<GzipSource>(std::move(from));
    default: break;
    }
#ifdef QELVAN_HAVE_LIBARCHIVE
    auto source = std::make_unique<ArchiveSource>(std::move(from), kind);
    if (!source->ok()) {
        *error = source->Error();
        return nullptr;
    }
    return source;
#else
    return nullptr;
#endif
}

}  // namespace

Form DetectForm(std::string_view fileBytes) {
    Form form;
    if (StartsWith(fileBytes, std::string_view(kGzipMagic, 2))) {
        form.kind = Compression::kGzip;
        if (fileBytes.size() > 8) form.level = fileBytes[8] == 2 ? 9 : fileBytes[8] == 4 ? 1 : -1;
    } else if (StartsWith(fileBytes, std::string_view(kCompressMagic, 2))) {
        form.kind = Compression::kUnixCompress;
    } else if (StartsWith(fileBytes, kBzip2Magic)) {
        form.kind = Compression::kBzip2;
        if (fileBytes.size() > 3 && fileBytes[3] >= '1' && fileBytes[3] <= '9') form.level = fileBytes[3] - '0';
    } else if (StartsWith(fileBytes, std::string_view(kZstdMagic, 4))) {
        form.kind = Compression::kZstd;
    }
    return form;
}

const char* CompressionName(Compression kind) {
    switch (kind) {
    case Compression::kGzip: return "gzip";
    case Compression::kUnixCompress: return "compress";
    case Compression::kBzip2: return "bzip2";
    case Compression::kZstd: return "zstd";
    case Compression::kPlain: break;
    }
    return "plain";
}

bool CanRead(Compression kind) {
#ifdef QELVAN_HAVE_LIBARCHIVE
    (void)kind;
    return true;
#else
    return kind == Compression::kPlain || kind == Compression::kGzip;
#endif
}

bool CanWrite(Compression kind) { return CanRead(kind); }

std::unique_ptr<ByteSource> OpenDecoder(std::unique_ptr<ByteSource> raw, Compression kind, std::string* error) {
    return Open(std::move(raw), kind, error);
}

std::unique_ptr<ByteSource> OpenDecoder(std::string_view bytes, Compression kind, std::string* error) {
    return Open(bytes, kind, error);
}

bool Decompress(std::string_view fileBytes, std::string* plain, std::string* error) {
    const Form form = DetectForm(fileBytes);
    if (form.kind == Compression::kPlain) {
        plain->assign(fileBytes);
        return true;
    }
    plain->clear();
    std::unique_ptr<ByteSource> source = OpenDecoder(fileBytes, form.kind, error);
    if (!source) return false;
    // Room for what the data is likely to give, read straight into place:
    // for gzip the size its last member's trailer gives, when deflate could
    // have made that much of the bytes there are (a cut or spoilt file's
    // last bytes say anything).
    constexpr std::size_t kMaxGuess = std::size_t(1) << 28;
    std::size_t guess = std::min(fileBytes.size(), kMaxGuess / 4) * 4;
    if (form.kind == Compression::kGzip && fileBytes.size() >= 18) {
        const auto* end = reinterpret_cast<const unsigned char*>(fileBytes.data() + fileBytes.size());
        const std::uint32_t size = end[-4] | end[-3] << 8 | end[-2] << 16 | std::uint32_t(end[-1]) << 24;
        if (size / 1032 <= fileBytes.size()) guess = std::max<std::size_t>(guess, std::min<std::size_t>(size, kMaxGuess));
    }
    plain->resize(std::max<std::size_t>(guess + 1, kChunk));  // + 1: the read that finds the end
    std::size_t used = 0;
    for (;;) {
        if (used == plain->size()) plain->resize(plain->size() * 2);
        const std::size_t room = std::min<std::size_t>(plain->size() - used, 1 << 30);
        const long n = source->Read(&(*plain)[used], room);
        if (n < 0) {
            *error = source->Error();
            plain->clear();
            return false;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    plain->resize(used);
    return true;
}

bool Compress(std::string_view plain, const Form& form, std::string* out, std::string* error) {
    if (!CanWrite(form.kind)) {
        *error = std::string("this build of qelvan cannot write ") + Label(form.kind) + " files";
        return false;
    }
    if (plain.empty() && form.kind != Compression::kPlain && form.kind != Compression::kGzip) {
        *error = "an empty file is not written as " + Label(form.kind) + ": libarchive would not read it back";
        return false;
    }
    switch (form.kind) {
    case Compression::kPlain: out->assign(plain); return true;
    case Compression::kGzip: return GzipCompress(plain, form, out, error);
    default: break;
    }
#ifdef QELVAN_HAVE_LIBARCHIVE
    return ArchiveCompress(plain, form, out, error);
#else
    return false;
#endif
}

}  // namespace qelvan
