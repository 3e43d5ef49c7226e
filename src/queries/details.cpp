// Manufacturers, and a receiver's Blue Book descriptors and extended rows.
#include "catalogue/names.h"
#include "catalogue/records.h"
#include "queries/result.h"

#include <cstring>

extern "C" {

QEL_API int QEL_CALL qel_GetManufacturerEntryByName(const char* name, ManufacturerEntry* entry) {
    const qel::ManufacturerNode* m = qel::FindManufacturerByName(name);
    if (m == nullptr) return QEL_NOT_FOUND;
    std::memcpy(entry, &m->entry, sizeof m->entry);
    return QEL_FOUND;
}

QEL_API int QEL_CALL qel_GetManufacturerEntryById(short id, ManufacturerEntry* entry) {
    for (const qel::ManufacturerNode* m = qel::ManufacturerList; m != nullptr; m = m->next) {
        if (m->entry.id == id) {
            std::memcpy(entry, &m->entry, sizeof m->entry);
            return QEL_FOUND;
        }
    }
    return QEL_NOT_FOUND;
}

QEL_API int QEL_CALL qel_GetBlueBookEntryById(short receiverId, BlueBookEntry* entry) {
    const qel::ReceiverRecord* r = qel::FindReceiverById(receiverId);
    if (r == nullptr) return QEL_NOT_FOUND;
    std::memcpy(entry, &r->blueBook, sizeof r->blueBook);
    return qel::EnabledResult(r->entry);
}

QEL_API int QEL_CALL qel_GetExtendedObsParms(short receiverId, ExtendedObsParms* parms) {
    const qel::ReceiverRecord* r = qel::FindReceiverById(receiverId);
    if (r == nullptr) return QEL_NOT_FOUND;
    std::memcpy(parms, &r->extended, sizeof r->extended);
    for (bool given : r->rowGiven) {
        if (given) return qel::EnabledResult(r->entry);
    }
    return QEL_NO_ROWS;  // before QEL_DISABLED: it says more about the record
}

}  // extern "C"
