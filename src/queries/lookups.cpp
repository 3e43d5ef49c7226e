// Receiver lookups: the first receiver in list order that matches is copied
// into the caller's record.
#include "catalogue/names.h"
#include "catalogue/records.h"
#include "catalogue/index.h"
#include "queries/result.h"

namespace {

// Each export passes its arguments, with a name first reduced to a search key, to one finder over
// TheCatalogue and gives the result to Answer. A null becomes QEL_NOT_FOUND with the caller's
// record left untouched; a disabled receiver is still copied, and only the return code tells it
// apart.
int Answer(const qel::ReceiverRecord* r, ReceiverEntry* entry) {
    return r ? qel::CopyReceiver(*r, entry) : QEL_NOT_FOUND;
}

}  // namespace

extern "C" {

QEL_API int QEL_CALL qel_GetReceiverEntryById(short id, ReceiverEntry* entry) noexcept {
    return Answer(qel::FirstReceiverWithId(qel::TheCatalogue, id), entry);
}

QEL_API int QEL_CALL qel_GetReceiverEntryByName(const char* name, ReceiverEntry* entry) noexcept {
    char key[qel::kNameLimit];
    qel::MakeSearchKey(name, qel::kNameLimit, key);
    return Answer(qel::FirstReceiverWithName(qel::TheCatalogue, key), entry);
}

QEL_API int QEL_CALL qel_GetReceiverEntryByNameOrAlias(const char* name,
                                                       ReceiverEntry* entry) noexcept {
    char key[qel::kAliasLimit];
    // The alias limit applies to the name comparison too, so text past the shorter name limit
    // still counts here.
    qel::MakeSearchKey(name, qel::kAliasLimit, key);
    return Answer(qel::FirstReceiverWithNameOrAlias(qel::TheCatalogue, key), entry);
}

QEL_API int QEL_CALL qel_GetReceiverEntryByOldCVRId(short oldId, int wantL2,
                                                    ReceiverEntry* entry) noexcept {
    return Answer(qel::FirstHomeReceiverWithOldId(qel::TheCatalogue, oldId, wantL2 != 0), entry);
}

}  // extern "C"
