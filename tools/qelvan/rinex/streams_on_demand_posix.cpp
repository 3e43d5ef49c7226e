// libbz2 and libzstd loaded when first called, not when the program
// starts, as libarchive is (archive_on_demand_posix.cpp): only bzip2 and
// zstd files need them, and a run that meets none does not pay for loading
// them. Each function of theirs the tool calls is defined here with the
// same signature and forwards to the library's own; when a library cannot
// be loaded, the calls fail as the library's do on an error.
#include <bzlib.h>
#include <zstd.h>
#include <dlfcn.h>

#include <string>

namespace {

struct Library {
    void* handle = nullptr;
    std::string error;  // why it could not be loaded
};

Library Load(const char* soname) {
    Library l;
    l.handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (l.handle == nullptr) {
        const char* why = dlerror();
        l.error = std::string("cannot load ") + soname + (why ? std::string(": ") + why : "");
    }
    return l;
}

const Library& Bzip2() {
    static const Library library = Load(QELVAN_BZIP2_SONAME);
    return library;
}

const Library& Zstd() {
    static const Library library = Load(QELVAN_ZSTD_SONAME);
    return library;
}

void* Resolve(const Library& l, const char* name) { return l.handle != nullptr ? dlsym(l.handle, name) : nullptr; }

constexpr std::size_t kZstdFailure = static_cast<std::size_t>(-1);  // ZSTD_error_GENERIC

}  // namespace

// NAME(PARAMS) of LIBRARY forwarding ARGS, giving FAIL when the library or
// the function is missing.
#define QELVAN_FORWARD(library, ret, name, params, args, fail)                 \
    ret name params {                                                          \
        using Real = decltype(&::name);                                        \
        static const Real real = reinterpret_cast<Real>(Resolve(library(), #name)); \
        if (real == nullptr) return fail;                                      \
        return real args;                                                      \
    }

extern "C" {

QELVAN_FORWARD(Bzip2, int, BZ2_bzDecompressInit, (bz_stream* s, int verbosity, int small), (s, verbosity, small),
               BZ_CONFIG_ERROR)
QELVAN_FORWARD(Bzip2, int, BZ2_bzDecompress, (bz_stream* s), (s), BZ_PARAM_ERROR)
QELVAN_FORWARD(Bzip2, int, BZ2_bzDecompressEnd, (bz_stream* s), (s), BZ_OK)
QELVAN_FORWARD(Bzip2, int, BZ2_bzCompressInit, (bz_stream* s, int blocks, int verbosity, int workFactor),
               (s, blocks, verbosity, workFactor), BZ_CONFIG_ERROR)
QELVAN_FORWARD(Bzip2, int, BZ2_bzCompress, (bz_stream* s, int action), (s, action), BZ_PARAM_ERROR)
QELVAN_FORWARD(Bzip2, int, BZ2_bzCompressEnd, (bz_stream* s), (s), BZ_OK)

QELVAN_FORWARD(Zstd, ZSTD_DCtx*, ZSTD_createDCtx, (void), (), nullptr)
QELVAN_FORWARD(Zstd, std::size_t, ZSTD_freeDCtx, (ZSTD_DCtx* d), (d), 0)
QELVAN_FORWARD(Zstd, std::size_t, ZSTD_DCtx_reset, (ZSTD_DCtx* d, ZSTD_ResetDirective how), (d, how), kZstdFailure)
QELVAN_FORWARD(Zstd, std::size_t, ZSTD_decompressStream, (ZSTD_DCtx* d, ZSTD_outBuffer* out, ZSTD_inBuffer* in),
               (d, out, in), kZstdFailure)
QELVAN_FORWARD(Zstd, std::size_t, ZSTD_compressBound, (std::size_t size), (size), size + size / 128 + 1024)
QELVAN_FORWARD(Zstd, std::size_t, ZSTD_compress,
               (void* out, std::size_t room, const void* in, std::size_t size, int level),
               (out, room, in, size, level), kZstdFailure)

unsigned ZSTD_isError(std::size_t code) {
    using Real = decltype(&::ZSTD_isError);
    static const Real real = reinterpret_cast<Real>(Resolve(Zstd(), "ZSTD_isError"));
    return real != nullptr ? real(code) : code == kZstdFailure;
}

const char* ZSTD_getErrorName(std::size_t code) {
    using Real = decltype(&::ZSTD_getErrorName);
    static const Real real = reinterpret_cast<Real>(Resolve(Zstd(), "ZSTD_getErrorName"));
    if (real != nullptr) return real(code);
    return Zstd().error.empty() ? "libzstd lacks ZSTD_getErrorName" : Zstd().error.c_str();
}

}  // extern "C"
