#include "rinex/header_input.h"

#include <zlib.h>

#ifdef QELVAN_HAVE_LIBARCHIVE
#include <archive.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qelvan {
namespace {

constexpr unsigned char kGzipMagic[2] = {0x1F, 0x8B};
constexpr unsigned char kCompressMagic[2] = {0x1F, 0x9D};

class PlainSource : public ByteSource {
public:
    explicit PlainSource(std::FILE* file) : file_(file) {}
    ~PlainSource() override { std::fclose(file_); }
    long Read(char* buffer, std::size_t size) override {
        const std::size_t n = std::fread(buffer, 1, size, file_);
        if (n == 0 && std::ferror(file_)) {
            error_ = std::string("read error: ") + std::strerror(errno);
            return -1;
        }
        return static_cast<long>(n);
    }

private:
    std::FILE* file_;
};

// Inflates every gzip member of an open file in turn, as gzip -d does: a
// file may be several members laid end to end. Bytes after a member that
// start no other member are an error.
class GzipSource : public ByteSource {
public:
    explicit GzipSource(std::FILE* file) : file_(file) {
        std::memset(&z_, 0, sizeof z_);
        ok_ = inflateInit2(&z_, 15 + 16) == Z_OK;
        if (!ok_) error_ = "cannot start gzip decompression";
    }
    ~GzipSource() override {
        inflateEnd(&z_);
        std::fclose(file_);
    }
    long Read(char* buffer, std::size_t size) override {
        if (!ok_) return -1;
        if (done_) return 0;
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
    // Moves the unread input to the front of the buffer and reads more
    // after it; -1 on a read error.
    long Fill() {
        if (z_.avail_in > 0) std::memmove(in_, z_.next_in, z_.avail_in);
        const std::size_t n = std::fread(in_ + z_.avail_in, 1, sizeof in_ - z_.avail_in, file_);
        if (n == 0 && std::ferror(file_)) return Fail(std::string("read error: ") + std::strerror(errno));
        z_.next_in = in_;
        z_.avail_in += static_cast<uInt>(n);
        return 0;
    }

    // After a member's end: the next member starts, or the input ends.
    long NextMember() {
        if (z_.avail_in < sizeof kGzipMagic && Fill() < 0) return -1;
        if (z_.avail_in == 0) {
            done_ = true;
            return 0;
        }
        if (z_.avail_in < sizeof kGzipMagic || std::memcmp(z_.next_in, kGzipMagic, sizeof kGzipMagic) != 0)
            return Fail("the gzip data is followed by bytes that are not gzip data");
        if (inflateReset(&z_) != Z_OK) return Fail("cannot restart gzip decompression");
        return 0;
    }

    long Fail(const std::string& message) {
        error_ = message;
        ok_ = false;
        return -1;
    }
    std::FILE* file_;
    z_stream z_;
    Bytef in_[16384];
    bool ok_ = false;
    bool done_ = false;
};

#ifdef QELVAN_HAVE_LIBARCHIVE
class CompressSource : public ByteSource {
public:
    explicit CompressSource(const std::string& path) : a_(archive_read_new()) {
        archive_read_support_filter_compress(a_);
        archive_read_support_format_raw(a_);
        archive_entry* entry = nullptr;
        if (archive_read_open_filename(a_, path.c_str(), 16384) != ARCHIVE_OK ||
            archive_read_next_header(a_, &entry) != ARCHIVE_OK)
            Fail();
    }
    ~CompressSource() override { archive_read_free(a_); }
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
    void Fail() {
        const char* why = archive_error_string(a_);
        error_ = std::string("the Unix compress (.Z) data is corrupt or truncated") +
                 (why ? std::string(" (") + why + ")" : std::string());
        ok_ = false;
    }
    archive* a_;
    bool ok_ = true;
};
#endif

}  // namespace

bool ReadsUnixCompress() {
#ifdef QELVAN_HAVE_LIBARCHIVE
    return true;
#else
    return false;
#endif
}

std::unique_ptr<ByteSource> OpenDecompressed(const std::string& path, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = std::string("cannot open the file: ") + std::strerror(errno);
        return nullptr;
    }
    unsigned char magic[2] = {0, 0};
    const std::size_t n = std::fread(magic, 1, 2, file);
    if (std::ferror(file)) {
        *error = std::string("cannot read the file: ") + std::strerror(errno);
        std::fclose(file);
        return nullptr;
    }
    std::rewind(file);
    if (n == 2 && std::memcmp(magic, kGzipMagic, 2) == 0) return std::make_unique<GzipSource>(file);
    if (n == 2 && std::memcmp(magic, kCompressMagic, 2) == 0) {
        std::fclose(file);
#ifdef QELVAN_HAVE_LIBARCHIVE
        auto source = std::make_unique<CompressSource>(path);
        if (!source->ok()) {
            *error = source->Error();
            return nullptr;
        }
        return source;
#else
        *error = "a Unix compress (.Z) file, which this build of qelvan cannot read; "
                 "decompress it first (gzip -d reads .Z files) or use a build that has libarchive";
        return nullptr;
#endif
    }
    return std::make_unique<PlainSource>(file);
}

}  // namespace qelvan
