/* qelvan32.h: a catalogue of GPS receiver models, read from "receiver.ini".
 *
 * Conventions
 * - The library builds its catalogue when it is loaded into the process,
 *   from receiver.ini in the installation's configuration folder or else in
 *   the library's own folder. qel_Initialize rebuilds it from another folder
 *   (or the same file), qel_Free releases it.
 * - Every answer is a fixed-layout record copied into memory that the caller
 *   owns, plus an int result code (QEL_FOUND, QEL_DISABLED, QEL_NO_ROWS,
 *   QEL_NOT_FOUND). On QEL_NOT_FOUND the caller's record is left as it was,
 *   except for qel_GetNextCVRReceiverEntry (see there).
 * - Ids are 16-bit signed values passed in a full int argument; only the low
 *   16 bits take part in a comparison, so 65535 finds the id -1.
 * - Names are zero-terminated 8-bit strings in the system's ANSI code page.
 *   They are compared without regard to ASCII case and with every blank
 *   (bytes 8 to 13 and 32) removed. No pointer argument may be null.
 * - Text fields of the records are fixed-width byte arrays. The receiver
 *   name, the alias text and the manufacturer name may fill their field
 *   with no terminating zero; read them with their width.
 * - Enumerators keep their position in a QelCursor that the caller owns.
 *   Start with a null cursor; after the last entry the call returns
 *   QEL_NOT_FOUND and sets the cursor back to null, so the next call starts
 *   over. A cursor is void after qel_Initialize or qel_Free.
 * - Queries only read and may run from several threads at once.
 *   qel_Initialize and qel_Free must not overlap any other call. At process
 *   exit the catalogue is left in place, so a query still running on
 *   another thread reads valid memory; unloading the library
 *   (FreeLibrary, dlclose) releases it.
 * - No function throws; C++ sees each declared noexcept.
 * - On 32-bit Windows every function is __stdcall and exported under its
 *   plain name and a fixed ordinal (QELVAN32.DEF); the 64-bit DLL exports
 *   the same names and ordinals.
 */
#ifndef QELVAN32_H
#define QELVAN32_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define QEL_CALL __stdcall
#else
#define QEL_CALL
#endif

#ifndef QEL_API
#if defined(_WIN32)
#define QEL_API
#elif defined(__GNUC__)
#define QEL_API __attribute__((visibility("default")))
#else
#define QEL_API
#endif
#endif

/* No function throws: in C++ each is declared so. */
#if defined(__cplusplus) && __cplusplus >= 201103L
#define QEL_NOTHROW noexcept
#elif defined(__cplusplus)
#define QEL_NOTHROW throw()
#else
#define QEL_NOTHROW
#endif

/* Result codes. */
#define QEL_FOUND      0  /* found (for single receivers: and enabled) */
#define QEL_DISABLED   3  /* found, but the receiver is not enabled */
#define QEL_NO_ROWS    6  /* qel_GetExtendedObsParms: no row came from the file */
#define QEL_NOT_FOUND (-1) /* not found, or no further entry */

/* Bits of ReceiverEntry.flags. */
#define QEL_FLAG_ENABLED 0x0001u
#define QEL_FLAG_L2      0x0100u

/* Enumeration position: opaque, owned by the caller, null to start. */
typedef void *QelCursor;

/* The records below have fixed little-endian layouts. Padding is written
 * out so that the layout does not depend on how a compiler aligns double
 * (i386 ABIs differ); the library always leaves it zero. */

typedef struct ReceiverEntry {
    short id;                 /*   0 key "RxId", default 255 */
    short oldId;              /*   2 key "OldRxId", default 255 */
    unsigned int flags;       /*   4 QEL_FLAG_ENABLED, QEL_FLAG_L2 */
    short aliasCount;         /*   8 key "AliasN" as read */
    char name[20];            /*  10 section name; may lack a terminator */
    short manufacturerId;     /*  30 0 when no manufacturer matches */
    char manufacturer[20];    /*  32 always zero-terminated */
    char reserved1[4];        /*  52 zero */
    double parms[10];         /*  56 key "Parms" */
} ReceiverEntry;              /* 136 */

typedef struct AliasEntry {
    short receiverId;         /*   0 id of the owning receiver */
    short index;              /*   2 N of its key "Alias<N>" */
    char text[40];            /*   4 may lack a terminator */
} AliasEntry;                 /*  44 */

typedef struct ManufacturerEntry {
    short id;                 /*   0 N of the key N in [Manufacturers] */
    char name[20];            /*   2 may lack a terminator */
} ManufacturerEntry;          /*  22 */

typedef struct BlueBookEntry {
    short receiverId;         /*   0 */
    char ngsCode[4];          /*   2 key "BBNGSCode", default "000" */
    char manufacturer[20];    /*   6 key "BBManufacturer", upper case */
    char type[24];            /*  26 key "BBType", upper case */
    char model[10];           /*  50 key "BBModel", upper case */
} BlueBookEntry;              /*  60 */

typedef struct ExtendedObsParms {
    short receiverId;         /*   0 */
    char reserved1[6];        /*   2 zero */
    double rows[10][4];       /*   8 keys "Parms0" to "Parms9" */
} ExtendedObsParms;           /* 328 */

/* The layouts are part of the interface: a compiler that lays them out
 * differently fails here rather than at run time. */
#if defined(__cplusplus) && __cplusplus >= 201103L
#define QEL_STATIC_ASSERT(c, m) static_assert(c, m)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define QEL_STATIC_ASSERT(c, m) _Static_assert(c, m)
#else /* C99 and older C++: an array of negative size stops the build */
#define QEL_CAT2_(a, b) a##b
#define QEL_CAT_(a, b) QEL_CAT2_(a, b)
#define QEL_STATIC_ASSERT(c, m) typedef char QEL_CAT_(qel_layout_check_, __LINE__)[(c) ? 1 : -1]
#endif
#define QEL_OFFSETOF(t, f) offsetof(t, f)

QEL_STATIC_ASSERT(sizeof(short) == 2 && sizeof(unsigned int) == 4 && sizeof(double) == 8,
                  "qelvan32.h needs 16-bit short, 32-bit int and 64-bit double");
QEL_STATIC_ASSERT(sizeof(ReceiverEntry) == 136, "ReceiverEntry is 136 bytes");
QEL_STATIC_ASSERT(QEL_OFFSETOF(ReceiverEntry, oldId) == 2, "ReceiverEntry.oldId");
QEL_STATIC_ASSERT(QEL_OFFSETOF(ReceiverEntry, flags) == 4, "ReceiverEntry.flags");
QEL_STATIC_ASSERT(QEL_OFFSETOF(ReceiverEntry, aliasCount) == 8, "ReceiverEntry.aliasCount");
QEL_STATIC_ASSERT(QEL_OFFSETOF(ReceiverEntry, name) == 10, "ReceiverEntry.name");
QEL_STATIC_ASSERT(QEL_OFFSETOF(ReceiverEntry, manufacturerId) == 30, "ReceiverEntry.manufacturerId");
QEL_STATIC_ASSERT(QEL_OFFSETOF(ReceiverEntry, manufacturer) == 32, "ReceiverEntry.manufacturer");
QEL_STATIC_ASSERT(QEL_OFFSETOF(ReceiverEntry, reserved1) == 52, "ReceiverEntry.reserved1");
QEL_STATIC_ASSERT(QEL_OFFSETOF(ReceiverEntry, parms) == 56, "ReceiverEntry.parms");
QEL_STATIC_ASSERT(sizeof(AliasEntry) == 44, "AliasEntry is 44 bytes");
QEL_STATIC_ASSERT(QEL_OFFSETOF(AliasEntry, index) == 2, "AliasEntry.index");
QEL_STATIC_ASSERT(QEL_OFFSETOF(AliasEntry, text) == 4, "AliasEntry.text");
QEL_STATIC_ASSERT(sizeof(ManufacturerEntry) == 22, "ManufacturerEntry is 22 bytes");
QEL_STATIC_ASSERT(QEL_OFFSETOF(ManufacturerEntry, name) == 2, "ManufacturerEntry.name");
QEL_STATIC_ASSERT(sizeof(BlueBookEntry) == 60, "BlueBookEntry is 60 bytes");
QEL_STATIC_ASSERT(QEL_OFFSETOF(BlueBookEntry, ngsCode) == 2, "BlueBookEntry.ngsCode");
QEL_STATIC_ASSERT(QEL_OFFSETOF(BlueBookEntry, manufacturer) == 6, "BlueBookEntry.manufacturer");
QEL_STATIC_ASSERT(QEL_OFFSETOF(BlueBookEntry, type) == 26, "BlueBookEntry.type");
QEL_STATIC_ASSERT(QEL_OFFSETOF(BlueBookEntry, model) == 50, "BlueBookEntry.model");
QEL_STATIC_ASSERT(sizeof(ExtendedObsParms) == 328, "ExtendedObsParms is 328 bytes");
QEL_STATIC_ASSERT(QEL_OFFSETOF(ExtendedObsParms, reserved1) == 2, "ExtendedObsParms.reserved1");
QEL_STATIC_ASSERT(QEL_OFFSETOF(ExtendedObsParms, rows) == 8, "ExtendedObsParms.rows");

/* Receiver lookups: QEL_FOUND, QEL_DISABLED or QEL_NOT_FOUND. The first
 * receiver in list order that matches is copied into *entry. */
QEL_API int QEL_CALL qel_GetReceiverEntryById(short id, ReceiverEntry *entry) QEL_NOTHROW;
/* Name: at most 19 characters count. */
QEL_API int QEL_CALL qel_GetReceiverEntryByName(const char *name,
                                                ReceiverEntry *entry) QEL_NOTHROW;
/* Name or alias: at most 39 characters count; each receiver is tried by its
 * name, then by its aliases, before the next receiver. */
QEL_API int QEL_CALL qel_GetReceiverEntryByNameOrAlias(const char *name,
                                                       ReceiverEntry *entry) QEL_NOTHROW;
/* A home manufacturer's receiver by its old id; wantL2 non-zero picks the
 * receiver with the L2 flag, zero the one without. */
QEL_API int QEL_CALL qel_GetReceiverEntryByOldCVRId(short oldId, int wantL2,
                                                    ReceiverEntry *entry) QEL_NOTHROW;

/* Enumerators: QEL_FOUND with the next entry, or QEL_NOT_FOUND at the end. */
QEL_API int QEL_CALL qel_GetNextReceiverEntry(QelCursor *cursor, ReceiverEntry *entry,
                                              int includeDisabled) QEL_NOTHROW;
/* The home manufacturer's receivers only. Receivers skipped on the way are
 * copied into *entry too: after QEL_NOT_FOUND it may hold the last of them. */
QEL_API int QEL_CALL qel_GetNextCVRReceiverEntry(QelCursor *cursor, ReceiverEntry *entry,
                                                 int includeDisabled) QEL_NOTHROW;
/* The aliases of the first receiver with that id; the id counts only while
 * the cursor is null. */
QEL_API int QEL_CALL qel_GetNextAliasEntry(short receiverId, QelCursor *cursor,
                                           AliasEntry *entry) QEL_NOTHROW;
QEL_API int QEL_CALL qel_GetNextManufacturerEntry(QelCursor *cursor,
                                                  ManufacturerEntry *entry) QEL_NOTHROW;

/* Manufacturers: QEL_FOUND or QEL_NOT_FOUND. */
QEL_API int QEL_CALL qel_GetManufacturerEntryByName(const char *name,
                                                    ManufacturerEntry *entry) QEL_NOTHROW;
QEL_API int QEL_CALL qel_GetManufacturerEntryById(short id,
                                                  ManufacturerEntry *entry) QEL_NOTHROW;

/* A receiver's Blue Book descriptors: QEL_FOUND, QEL_DISABLED or QEL_NOT_FOUND. */
QEL_API int QEL_CALL qel_GetBlueBookEntryById(short receiverId,
                                              BlueBookEntry *entry) QEL_NOTHROW;
/* A receiver's extended rows: QEL_NO_ROWS when every row holds its built-in
 * values (even for a disabled receiver), else QEL_FOUND or QEL_DISABLED. */
QEL_API int QEL_CALL qel_GetExtendedObsParms(short receiverId,
                                             ExtendedObsParms *parms) QEL_NOTHROW;

/* Rebuilds the catalogue. directory: a folder holding receiver.ini; "" for
 * the current folder; null to read the same file again. Returns 0 when the
 * catalogue holds at least one receiver and one manufacturer, else 1. */
QEL_API int QEL_CALL qel_Initialize(const char *directory) QEL_NOTHROW;
/* Releases the catalogue; queries then find nothing. Returns 0. */
QEL_API int QEL_CALL qel_Free(void) QEL_NOTHROW;

#ifdef __cplusplus
}
#endif

#endif /* QELVAN32_H */
