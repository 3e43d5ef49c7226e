// Manufacturers, and a receiver's Blue Book descriptors and extended rows.
#include "catalogue/loader.h"
#include "catalogue/names.h"
#include "catalogue/records.h"
#include "catalogue/index.h"
#include "queries/result.h"

#include <cstring>

extern "C" {

// Writes entry only on a match, so after QEL_NOT_FOUND the caller's record still holds its old
// contents. The name must go through MakeSearchKey first because the lookup compares keys, not raw
// text.
QEL_API int QEL_CALL qel_GetManufacturerEntryByName(const char* name,
                                                    ManufacturerEntry* entry) noexcept {
    char key[qel::kNameLimit];
    qel::MakeSearchKey(name, qel::kNameLimit, key);
    const qel::ManufacturerNode* m = qel::FirstManufacturerWithName(qel::TheCatalogue, key);
    if (m == nullptr) return QEL_NOT_FOUND;
    std::memcpy(entry, &m->entry, sizeof m->entry);
    return QEL_FOUND;
}

QEL_API int QEL_CALL qel_GetManufacturerEntryById(short id, ManufacturerEntry* entry) noexcept {
    const qel::ManufacturerNode* m = qel::FirstManufacturerWithId(qel::TheCatalogue, id);
    if (m == nullptr) return QEL_NOT_FOUND;
    // The caller gets its own copy, sized by the node's entry, and no pointer into the catalogue.
    std::memcpy(entry, &m->entry, sizeof m->entry);
    return QEL_FOUND;
}

// The copy comes before the enabled check, so a disabled receiver's descriptors are still
// delivered; only an unknown id leaves entry untouched.
QEL_API int QEL_CALL qel_GetBlueBookEntryById(short receiverId, BlueBookEntry* entry) noexcept {
    const qel::ReceiverRecord* r = qel::FirstReceiverWithId(qel::TheCatalogue, receiverId);
    if (r == nullptr) return QEL_NOT_FOUND;
    std::memcpy(entry, &r->blueBook, sizeof r->blueBook);
    return qel::EnabledResult(r->entry);
}

QEL_API int QEL_CALL qel_GetExtendedObsParms(short receiverId, ExtendedObsParms* parms) noexcept {
    const qel::ReceiverRecord* r = qel::FirstReceiverWithId(qel::TheCatalogue, receiverId);
    if (r == nullptr) return QEL_NOT_FOUND;
    // ExtendedRows fills parms directly, and its false result decides the answer whether or not
    // the receiver is enabled.
    if (qel::ExtendedRows(qel::TheCatalogue, *r, *parms)) return qel::EnabledResult(r->entry);
    return QEL_NO_ROWS;  // before QEL_DISABLED: it says more about the record
}

}  // extern "C"
