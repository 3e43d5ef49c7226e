// libarchive loaded when first called, not when the program starts: the
// library and the nine it brings (ICU, libxml2, nettle...) cost a run about
// as much as a few hundred headers take to read, and only a file written
// back in Unix compress form needs it. Each function libarchive's header
// declares that the tool calls is defined here with the same signature
// and forwards to the library's own; when the library cannot be loaded,
// the calls fail as libarchive's do on an error and archive_error_string
// says why.
#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>

#include <atomic>
#include <string>

namespace {

struct Library {
    void* handle = nullptr;
    std::string error;  // why it could not be loaded
};

const Library& Archive() {
    static const Library library = [] {
        Library l;
        l.handle = dlopen(QELVAN_LIBARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (l.handle == nullptr) {
            const char* why = dlerror();
            l.error = std::string("cannot load " QELVAN_LIBARCHIVE_SONAME) + (why ? std::string(": ") + why : "");
        }
        return l;
    }();
    return library;
}

// The last function the library was found to lack.
std::atomic<const char*> g_missing{nullptr};

void* Resolve(const char* name) {
    const Library& l = Archive();
    if (l.handle == nullptr) return nullptr;
    void* f = dlsym(l.handle, name);
    if (f == nullptr) g_missing = name;
    return f;
}

}  // namespace

// NAME(PARAMS) forwarding ARGS, giving FAIL when the library or the
// function is missing or the object it is given is null.
#define QELVAN_FORWARD(ret, name, params, args, object, fail)                  \
    ret name params {                                                          \
        using Real = decltype(&::name);                                        \
        static const Real real = reinterpret_cast<Real>(Resolve(#name));      \
        if (real == nullptr || (object) == nullptr) return fail;               \
        return real args;                                                      \
    }

extern "C" {

QELVAN_FORWARD(archive*, archive_write_new, (void), (), real, nullptr)
QELVAN_FORWARD(archive_entry*, archive_entry_new, (void), (), real, nullptr)

QELVAN_FORWARD(int, archive_write_add_filter_compress, (archive* a), (a), a, ARCHIVE_FATAL)
QELVAN_FORWARD(int, archive_write_set_format_raw, (archive* a), (a), a, ARCHIVE_FATAL)
QELVAN_FORWARD(int, archive_write_set_bytes_in_last_block, (archive* a, int bytes), (a, bytes), a,
               ARCHIVE_FATAL)
QELVAN_FORWARD(int, archive_write_open,
               (archive* a, void* data, archive_open_callback* open, archive_write_callback* write,
                archive_close_callback* close),
               (a, data, open, write, close), a, ARCHIVE_FATAL)
QELVAN_FORWARD(int, archive_write_header, (archive* a, archive_entry* entry), (a, entry), a,
               ARCHIVE_FATAL)
QELVAN_FORWARD(la_ssize_t, archive_write_data, (archive* a, const void* bytes, size_t size),
               (a, bytes, size), a, ARCHIVE_FATAL)
QELVAN_FORWARD(int, archive_write_close, (archive* a), (a), a, ARCHIVE_FATAL)
QELVAN_FORWARD(int, archive_write_free, (archive* a), (a), a, ARCHIVE_OK)

QELVAN_FORWARD(void, archive_entry_set_filetype, (archive_entry* e, unsigned int type), (e, type), e,
               void())
QELVAN_FORWARD(void, archive_entry_set_pathname, (archive_entry* e, const char* name), (e, name), e,
               void())
QELVAN_FORWARD(void, archive_entry_set_size, (archive_entry* e, la_int64_t size), (e, size), e, void())
QELVAN_FORWARD(void, archive_entry_free, (archive_entry* e), (e), e, void())

const char* archive_error_string(archive* a) {
    using Real = decltype(&::archive_error_string);
    static const Real real = reinterpret_cast<Real>(Resolve("archive_error_string"));
    if (real != nullptr && a != nullptr) return real(a);
    // Why no archive could be made, or a call had no function to go to.
    thread_local std::string why;
    const char* missing = g_missing;
    why = !Archive().error.empty() ? Archive().error
          : missing != nullptr     ? std::string(QELVAN_LIBARCHIVE_SONAME " lacks ") + missing
                                   : std::string("libarchive could not start (no memory)");
    return why.c_str();
}

}  // extern "C"
