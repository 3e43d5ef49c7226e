// Enumerators: the walk's position lives in the caller's cursor, which
// points at the node last returned.
#include "catalogue/records.h"
#include "catalogue/index.h"
#include "queries/result.h"

#include <cstring>

extern "C" {

// A null cursor starts at the head of the list. The end stores null again, so a call after
// QEL_NOT_FOUND begins a new walk. The cursor is a bare node pointer, valid only while that node
// exists.
QEL_API int QEL_CALL qel_GetNextReceiverEntry(QelCursor* cursor, ReceiverEntry* entry,
                                              int includeDisabled) noexcept {
    using qel::ReceiverRecord;
    auto* r = static_cast<ReceiverRecord*>(*cursor);
    // With A enabled, B disabled and C enabled, a cursor at A and includeDisabled 0 steps to B,
    // skips it and stops at C.
    r = r ? r->next : qel::TheCatalogue.receivers;
    while (r != nullptr && !includeDisabled && !(r->entry.flags & QEL_FLAG_ENABLED)) r = r->next;
    *cursor = r;
    if (r == nullptr) return QEL_NOT_FOUND;
    std::memcpy(entry, &r->entry, sizeof r->entry);
    return QEL_FOUND;
}

QEL_API int QEL_CALL qel_GetNextCVRReceiverEntry(QelCursor* cursor, ReceiverEntry* entry,
                                                 int includeDisabled) noexcept {
    // Receivers of other makers pass through the caller's record on the way;
    // only a QEL_FOUND result marks it as an answer.
    int result;
    // Each pass advances the cursor, so the loop ends at a home receiver or at the list's end.
    do {
        result = qel_GetNextReceiverEntry(cursor, entry, includeDisabled);
    } while (result == QEL_FOUND && entry->manufacturerId != qel::TheCatalogue.homeManufacturerId);
    return result;
}

// receiverId counts only while the cursor is null; afterwards the alias chain is followed whatever
// id is passed. An unknown receiver and one without aliases both give QEL_NOT_FOUND.
QEL_API int QEL_CALL qel_GetNextAliasEntry(short receiverId, QelCursor* cursor,
                                           AliasEntry* entry) noexcept {
    auto* a = static_cast<qel::AliasNode*>(*cursor);
    if (a != nullptr) {
        a = a->next;
    } else {
        const qel::ReceiverRecord* r = qel::FirstReceiverWithId(qel::TheCatalogue, receiverId);
        a = r ? r->aliases : nullptr;
    }
    *cursor = a;
    if (a == nullptr) return QEL_NOT_FOUND;
    std::memcpy(entry, &a->entry, sizeof a->entry);
    return QEL_FOUND;
}

QEL_API int QEL_CALL qel_GetNextManufacturerEntry(QelCursor* cursor,
                                                  ManufacturerEntry* entry) noexcept {
    auto* m = static_cast<qel::ManufacturerNode*>(*cursor);
    // Two manufacturers give two QEL_FOUND results, then QEL_NOT_FOUND, then the first again.
    m = m ? m->next : qel::TheCatalogue.manufacturers;
    *cursor = m;
    if (m == nullptr) return QEL_NOT_FOUND;
    std::memcpy(entry, &m->entry, sizeof m->entry);
    return QEL_FOUND;
}

}  // extern "C"
