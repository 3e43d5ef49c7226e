// The binary interface: every export resolves (by name and, on Windows, by
// ordinal to the same address), and the records have their fixed layout in
// C as in C++.
#include "abi/exports.h"
#include "support/library.h"

#include <gtest/gtest.h>

#include <cstddef>

// Compares the built library and its public header with fixed expectations. One test opens the
// library at run time and looks up each entry of kExports; the others check sizes, offsets and
// result codes as C++ sees them, then some of the layouts again through two functions compiled as
// C in header_c_test.c. The tests share no state, and the library handle lives within its one
// test.
extern "C" int qeltest_c_record_sizes(int which);
extern "C" int qeltest_c_prototypes(void);

namespace {

using qeltest::kExports;

TEST(Exports, EveryFunctionResolvesByNameAndOrdinal) {
    void* lib = qeltest::OpenLibrary(qeltest::BuiltLibraryPath());
    // Stops the test here, since the lookups below need a handle.
    ASSERT_NE(lib, nullptr) << qeltest::BuiltLibraryPath();
    for (const auto& e : kExports) {
        void* byName = qeltest::FindSymbol(lib, e.name);
        EXPECT_NE(byName, nullptr) << e.name;
        if (qeltest::HasOrdinals()) {
            EXPECT_EQ(qeltest::FindOrdinal(lib, e.ordinal), byName) << e.name << " @" << e.ordinal;
        }
    }
    // No decorated or stray names.
    EXPECT_EQ(qeltest::FindSymbol(lib, "qel_Free@0"), nullptr);
    // On i386 the stdcall convention decorates a name with a leading underscore and the byte count
    // of its arguments, 0 for qel_Free; hosts ask for the plain name.
    EXPECT_EQ(qeltest::FindSymbol(lib, "_qel_Free@0"), nullptr);
    if (qeltest::HasOrdinals()) {
        // The ordinals of kExports run from 1 to 14, so 15 is the first one past the table.
        EXPECT_EQ(qeltest::FindOrdinal(lib, 15), nullptr);
    }
    qeltest::CloseLibrary(lib);
}

// No exception may reach a host: C++ sees every export as not throwing.
static_assert(noexcept(qel_GetNextReceiverEntry(nullptr, nullptr, 0)) &&
                  noexcept(qel_GetNextAliasEntry(0, nullptr, nullptr)) &&
                  noexcept(qel_GetNextManufacturerEntry(nullptr, nullptr)) &&
                  noexcept(qel_GetReceiverEntryById(0, nullptr)) &&
                  noexcept(qel_GetReceiverEntryByName(nullptr, nullptr)) &&
                  noexcept(qel_GetReceiverEntryByNameOrAlias(nullptr, nullptr)) &&
                  noexcept(qel_GetReceiverEntryByOldCVRId(0, 0, nullptr)) &&
                  noexcept(qel_GetManufacturerEntryByName(nullptr, nullptr)) &&
                  noexcept(qel_GetManufacturerEntryById(0, nullptr)) &&
                  noexcept(qel_GetNextCVRReceiverEntry(nullptr, nullptr, 0)) &&
                  noexcept(qel_GetBlueBookEntryById(0, nullptr)) &&
                  noexcept(qel_GetExtendedObsParms(0, nullptr)) &&
                  noexcept(qel_Initialize(nullptr)) && noexcept(qel_Free()),
              "every export is noexcept");

struct Layout {
    const char* field;
    std::size_t offset, want;
};

TEST(Records, LayoutsAreFixed) {
    // The extended rows show the arithmetic: rows[1][2] lies 8 bytes of header, one row of 32 and
    // two values of 8 into the record, at 56. The size of 328 less the header leaves 320 bytes,
    // ten such rows.
    const Layout layouts[] = {
        {"ReceiverEntry", sizeof(ReceiverEntry), 136},
        {"ReceiverEntry.id", offsetof(ReceiverEntry, id), 0},
        {"ReceiverEntry.oldId", offsetof(ReceiverEntry, oldId), 2},
        {"ReceiverEntry.flags", offsetof(ReceiverEntry, flags), 4},
        {"ReceiverEntry.aliasCount", offsetof(ReceiverEntry, aliasCount), 8},
        {"ReceiverEntry.name", offsetof(ReceiverEntry, name), 10},
        {"ReceiverEntry.manufacturerId", offsetof(ReceiverEntry, manufacturerId), 30},
        {"ReceiverEntry.manufacturer", offsetof(ReceiverEntry, manufacturer), 32},
        {"ReceiverEntry.parms", offsetof(ReceiverEntry, parms), 56},
        {"AliasEntry", sizeof(AliasEntry), 44},
        {"AliasEntry.index", offsetof(AliasEntry, index), 2},
        {"AliasEntry.text", offsetof(AliasEntry, text), 4},
        {"ManufacturerEntry", sizeof(ManufacturerEntry), 22},
        {"ManufacturerEntry.name", offsetof(ManufacturerEntry, name), 2},
        {"BlueBookEntry", sizeof(BlueBookEntry), 60},
        {"BlueBookEntry.ngsCode", offsetof(BlueBookEntry, ngsCode), 2},
        {"BlueBookEntry.manufacturer", offsetof(BlueBookEntry, manufacturer), 6},
        {"BlueBookEntry.type", offsetof(BlueBookEntry, type), 26},
        {"BlueBookEntry.model", offsetof(BlueBookEntry, model), 50},
        {"ExtendedObsParms", sizeof(ExtendedObsParms), 328},
        {"ExtendedObsParms.rows", offsetof(ExtendedObsParms, rows), 8},
        {"ExtendedObsParms.rows[1][2]", offsetof(ExtendedObsParms, rows[1][2]), 8 + 32 + 16},
    };
    for (const Layout& l : layouts) EXPECT_EQ(l.offset, l.want) << l.field;
}

TEST(Records, CSeesTheSameLayouts) {
    // The order is that of the case numbers in qeltest_c_record_sizes: five sizes, then the
    // offsets of parms and rows. A change to one list has to be made in the other.
    const int want[] = {136, 44, 22, 60, 328, 56, 8};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(qeltest_c_record_sizes(i), want[i]) << "C check " << i;
    // Each sizeof there yields the size of a call's result, so three int results give 12 where int
    // has 4 bytes.
    EXPECT_EQ(qeltest_c_prototypes(), 3 * static_cast<int>(sizeof(int)));
}

TEST(Records, ResultCodesHaveTheirValues) {
    EXPECT_EQ(QEL_FOUND, 0);
    EXPECT_EQ(QEL_DISABLED, 3);
    EXPECT_EQ(QEL_NO_ROWS, 6);
    EXPECT_EQ(QEL_NOT_FOUND, -1);
}

}  // namespace
