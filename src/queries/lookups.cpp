// Receiver lookups: the first receiver in list order that matches is copied
// into the caller's record.
#include "catalogue/names.h"
#include "catalogue/records.h"
#include "queries/result.h"

namespace qel {
namespace {

bool HasAlias(const ReceiverRecord& r, const char* key) {
    for (const AliasNode* a = r.aliases; a != nullptr; a = a->next) {
        if (NamesEqual(a->key, key)) return true;
    }
    return false;
}

}  // namespace
}  // namespace qel

extern "C" {

QEL_API int QEL_CALL qel_GetReceiverEntryById(short id, ReceiverEntry* entry) {
    const qel::ReceiverRecord* r = qel::FindReceiverById(id);
    return r ? qel::CopyReceiver(*r, entry) : QEL_NOT_FOUND;
}

QEL_API int QEL_CALL qel_GetReceiverEntryByName(const char* name, ReceiverEntry* entry) {
    char key[qel::kNameLimit];
    qel::MakeSearchKey(name, qel::kNameLimit, key);
    for (const qel::ReceiverRecord* r = qel::ReceiverList; r != nullptr; r = r->next) {
        if (qel::NamesEqual(r->nameKey, key)) return qel::CopyReceiver(*r, entry);
    }
    return QEL_NOT_FOUND;
}

QEL_API int QEL_CALL qel_GetReceiverEntryByNameOrAlias(const char* name, ReceiverEntry* entry) {
    char key[qel::kAliasLimit];
    qel::MakeSearchKey(name, qel::kAliasLimit, key);
    for (const qel::ReceiverRecord* r = qel::ReceiverList; r != nullptr; r = r->next) {
        if (qel::NamesEqual(r->nameKey, key) || qel::HasAlias(*r, key)) {
            return qel::CopyReceiver(*r, entry);
        }
    }
    return QEL_NOT_FOUND;
}

QEL_API int QEL_CALL qel_GetReceiverEntryByOldCVRId(short oldId, int wantL2, ReceiverEntry* entry) {
    for (const qel::ReceiverRecord* r = qel::ReceiverList; r != nullptr; r = r->next) {
        const bool l2 = (r->entry.flags & QEL_FLAG_L2) != 0;
        if (r->entry.manufacturerId == qel::HomeManufacturerId && r->entry.oldId == oldId &&
            l2 == (wantL2 != 0)) {
            return qel::CopyReceiver(*r, entry);
        }
    }
    return QEL_NOT_FOUND;
}

}  // extern "C"
