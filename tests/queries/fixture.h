// What the query tests share: a catalogue written to a fresh folder and
// loaded through qel_Initialize, expected records built field by field,
// sentinel-filled output records and a byte-for-byte comparison.
#pragma once

#include "support/library.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <type_traits>

namespace qeltest {

inline Library& Lib() { return SharedLibrary(); }

// ---- Catalogues ---------------------------------------------------------------

// receiver.ini with the given text in a folder of its own; Load() makes it
// the library's catalogue.
class Catalogue {
public:
    explicit Catalogue(const std::string& ini, bool crlf = false) {
        dir_.Write("receiver.ini", crlf ? Crlf(ini) : ini);
    }
    int Load() const { return Lib().InitializeFrom(dir_.path()); }
    const std::filesystem::path& folder() const { return dir_.path(); }

private:
    TempDir dir_;
};

// ---- Output records -----------------------------------------------------------

constexpr unsigned char kSentinel = 0xA5;

// A record whose every byte is the sentinel, so that a call that should not
// write it can be seen to leave it alone, and one that should write it can
// be seen to write all of it.
template <class T>
T Filled() {
    static_assert(std::is_trivially_copyable<T>::value, "records are plain bytes");
    T t;
    std::memset(&t, kSentinel, sizeof t);
    return t;
}

// Equal byte for byte; otherwise names the first differing offsets.
template <class T>
::testing::AssertionResult SameBytes(const T& expected, const T& actual) {
    const auto* e = reinterpret_cast<const unsigned char*>(&expected);
    const auto* a = reinterpret_cast<const unsigned char*>(&actual);
    std::ostringstream diff;
    int shown = 0, differing = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        if (e[i] == a[i]) continue;
        ++differing;
        if (shown++ < 8) {
            diff << "\n  byte " << i << ": expected 0x" << std::hex << int(e[i]) << ", got 0x"
                 << int(a[i]) << std::dec;
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " of " << sizeof(T)
                                         << " bytes differ:" << diff.str();
}

template <class T>
::testing::AssertionResult Untouched(const T& actual) {
    return SameBytes(Filled<T>(), actual);
}

// ---- Expected records -----------------------------------------------------------

constexpr double kDefaultParms[10] = {0.16, 1.4, 0.01, 0.05, 0.24, 0.24, 0.24, 0.01, 0.02, 0.05};

constexpr double kDefaultRows[10][4] = {
    {0.16, 0.377, 0.0, 0.04},  {1.4, 8.0, 0.0, 0.05},    {0.01, 1.0, 20.0, 0.167},
    {0.05, 1.0, 20.0, 0.167},  {0.24, 0.599, 0.0, 0.04}, {0.24, 1.715, 0.0, 0.067},
    {0.24, 1.715, 0.0, 0.067}, {0.01, 1.0, 20.0, 0.167}, {0.02, 1.0, 20.0, 0.167},
    {0.05, 1.0, 20.0, 0.167},
};

// The first cut bytes of text into a zero-filled field (the expectations
// below spell every value as it must be stored, so the cut only matters for
// the fields that may lack a terminator).
inline void Put(char* field, std::size_t cut, const std::string& text) {
    std::memcpy(field, text.data(), text.size() < cut ? text.size() : cut);
}

// A ReceiverEntry as the loader stores a receiver whose section has no keys;
// each setter states one key of the section.
struct Rx {
    ReceiverEntry e;

    explicit Rx(const std::string& name) {
        std::memset(&e, 0, sizeof e);
        e.id = 255;
        e.oldId = 255;
        e.flags = QEL_FLAG_ENABLED | QEL_FLAG_L2;
        Put(e.name, sizeof e.name, name);
        Put(e.manufacturer, sizeof e.manufacturer - 1, "Unknown");
        std::memcpy(e.parms, kDefaultParms, sizeof e.parms);
    }
    Rx& Id(short id) { e.id = id; return *this; }
    Rx& OldId(short id) { e.oldId = id; return *this; }
    Rx& Disabled() { e.flags &= ~QEL_FLAG_ENABLED; return *this; }
    Rx& NoL2() { e.flags &= ~QEL_FLAG_L2; return *this; }
    Rx& AliasCount(short n) { e.aliasCount = n; return *this; }
    // The "Manufacturer" text as stored, and the id it links to.
    Rx& Maker(short id, const std::string& name) {
        std::memset(e.manufacturer, 0, sizeof e.manufacturer);
        Put(e.manufacturer, sizeof e.manufacturer - 1, name);
        e.manufacturerId = id;
        return *this;
    }
    Rx& Parms(std::initializer_list<double> values) {
        int i = 0;
        for (double v : values) e.parms[i++] = v;
        return *this;
    }
    operator const ReceiverEntry&() const { return e; }
};

inline AliasEntry Alias(short receiverId, short index, const std::string& text) {
    AliasEntry a;
    std::memset(&a, 0, sizeof a);
    a.receiverId = receiverId;
    a.index = index;
    Put(a.text, sizeof a.text, text);
    return a;
}

inline ManufacturerEntry Maker(short id, const std::string& name) {
    ManufacturerEntry m;
    std::memset(&m, 0, sizeof m);
    m.id = id;
    Put(m.name, sizeof m.name, name);
    return m;
}

inline BlueBookEntry BlueBook(short receiverId, const std::string& ngsCode,
                              const std::string& manufacturer, const std::string& type,
                              const std::string& model) {
    BlueBookEntry b;
    std::memset(&b, 0, sizeof b);
    b.receiverId = receiverId;
    Put(b.ngsCode, sizeof b.ngsCode - 1, ngsCode);
    Put(b.manufacturer, sizeof b.manufacturer - 1, manufacturer);
    Put(b.type, sizeof b.type - 1, type);
    Put(b.model, sizeof b.model - 1, model);
    return b;
}

// Extended rows at their built-in values; Row() states one row key.
struct Ext {
    ExtendedObsParms x;

    explicit Ext(short receiverId) {
        std::memset(&x, 0, sizeof x);
        x.receiverId = receiverId;
        std::memcpy(x.rows, kDefaultRows, sizeof x.rows);
    }
    Ext& Row(int r, std::initializer_list<double> values) {
        int c = 0;
        for (double v : values) x.rows[r][c++] = v;
        return *this;
    }
    operator const ExtendedObsParms&() const { return x; }
};

// ---- Id arguments in a full int slot ----------------------------------------------

// A host passes an id in a full argument slot and may leave anything in its
// upper bits; these types let a test do the same. The stack cleanup of a
// __stdcall function is the same either way, since a short takes a whole
// slot.
using ReceiverByIdInt = int(QEL_CALL*)(int, ReceiverEntry*);
using ReceiverByOldIdInt = int(QEL_CALL*)(int, int, ReceiverEntry*);
using AliasesByIdInt = int(QEL_CALL*)(int, QelCursor*, AliasEntry*);
using ManufacturerByIdInt = int(QEL_CALL*)(int, ManufacturerEntry*);
using BlueBookByIdInt = int(QEL_CALL*)(int, BlueBookEntry*);
using ExtendedByIdInt = int(QEL_CALL*)(int, ExtendedObsParms*);

template <class Fn>
Fn IntSlot(const char* name) {
    return reinterpret_cast<Fn>(FindSymbol(Lib().handle, name));
}

}  // namespace qeltest
