#include "rinex/header_input.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace qelvan {
namespace {

// A file's bytes through its descriptor, the first ones from what was read
// to tell its kind. A descriptor rather than the C library's streams: their
// open and close take one lock for the whole process, which threads reading
// many small files at once wait on.
class FileSource : public ByteSource {
public:
    FileSource(int fd, std::string head) : fd_(fd), head_(std::move(head)) {}
    ~FileSource() override { Close(fd_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    long Read(char* buffer, std::size_t size) override {
        if (used_ < head_.size()) {
            const std::size_t n = std::min(size, head_.size() - used_);
            std::memcpy(buffer, head_.data() + used_, n);
            used_ += n;
            return static_cast<long>(n);
        }
        const long n = ReadSome(fd_, buffer, size);
        if (n < 0) error_ = std::string("read error: ") + std::strerror(errno);
        return n;
    }

    // Up to size bytes, retried after a signal; -1 with errno on an error.
    static long ReadSome(int fd, char* buffer, std::size_t size) {
        constexpr std::size_t kMost = 1 << 30;
        for (;;) {
#ifdef _WIN32
            const long n = _read(fd, buffer, static_cast<unsigned>(std::min(size, kMost)));
#else
            const long n = static_cast<long>(::read(fd, buffer, std::min(size, kMost)));
#endif
            if (n >= 0 || errno != EINTR) return n;
        }
    }
    static void Close(int fd) {
#ifdef _WIN32
        _close(fd);
#else
        ::close(fd);
#endif
    }

private:
    int fd_;
    std::string head_;
    std::size_t used_ = 0;
};

int OpenForReading(const std::string& path) {
#ifdef _WIN32
    return _open(path.c_str(), _O_RDONLY | _O_BINARY);
#else
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
#endif
}

// Standard input cannot be read again from its start once its first bytes
// have told its kind, so it is read whole and decoded from memory.
class StdinSource : public ByteSource {
public:
    StdinSource(std::string bytes, std::string* error) : bytes_(std::move(bytes)) {
        decoder_ = OpenDecoder(bytes_, DetectForm(bytes_).kind, error);
    }
    bool ok() const { return decoder_ != nullptr; }
    long Read(char* buffer, std::size_t size) override {
        const long n = decoder_->Read(buffer, size);
        if (n < 0) error_ = decoder_->Error();
        return n;
    }

private:
    std::string bytes_;
    std::unique_ptr<ByteSource> decoder_;
};

std::unique_ptr<ByteSource> OpenStdin(std::string* error) {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::string bytes;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) bytes.append(buffer, n);
    if (std::ferror(stdin)) {
        *error = std::string("cannot read standard input: ") + std::strerror(errno);
        return nullptr;
    }
    auto source = std::make_unique<StdinSource>(std::move(bytes), error);
    if (!source->ok()) return nullptr;
    return source;
}

}  // namespace

std::unique_ptr<ByteSource> OpenDecompressed(const std::string& path, std::string* error) {
    if (path == "-") return OpenStdin(error);
    const int fd = OpenForReading(path);
    if (fd < 0) {
        *error = std::string("cannot open the file: ") + std::strerror(errno);
        return nullptr;
    }
    // One read, as large as a header usually is, tells the kind and is
    // handed on, so that nothing is read twice.
    constexpr std::size_t kFirstRead = 8192;
    std::string head(kFirstRead, '\0');
    std::size_t n = 0;
    while (n < 9) {  // the longest magic DetectForm reads
        const long got = FileSource::ReadSome(fd, &head[n], head.size() - n);
        if (got < 0) {
            *error = std::string("cannot read the file: ") + std::strerror(errno);
            FileSource::Close(fd);
            return nullptr;
        }
        if (got == 0) break;
        n += static_cast<std::size_t>(got);
    }
    head.resize(n);
    const Compression kind = DetectForm(head).kind;
    return OpenDecoder(std::make_unique<FileSource>(fd, std::move(head)), kind, error);
}

}  // namespace qelvan
