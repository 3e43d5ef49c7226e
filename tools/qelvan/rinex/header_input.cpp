#include "rinex/header_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace qelvan {
namespace {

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
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = std::string("cannot open the file: ") + std::strerror(errno);
        return nullptr;
    }
    char magic[9] = {};
    const std::size_t n = std::fread(magic, 1, sizeof magic, file);
    if (std::ferror(file)) {
        *error = std::string("cannot read the file: ") + std::strerror(errno);
        std::fclose(file);
        return nullptr;
    }
    std::rewind(file);
    return OpenDecoder(file, DetectForm(std::string_view(magic, n)).kind, error);
}

}  // namespace qelvan
