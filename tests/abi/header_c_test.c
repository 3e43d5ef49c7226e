/* The public header compiles as C99 and gives C the same layouts. */
#include "qelvan32.h"

int qeltest_c_record_sizes(int which) {
    switch (which) {
    case 0: return (int)sizeof(ReceiverEntry);
    case 1: return (int)sizeof(AliasEntry);
    case 2: return (int)sizeof(ManufacturerEntry);
    case 3: return (int)sizeof(BlueBookEntry);
    case 4: return (int)sizeof(ExtendedObsParms);
    case 5: return (int)offsetof(ReceiverEntry, parms);
    case 6: return (int)offsetof(ExtendedObsParms, rows);
    default: return -1;
    }
}

/* Calls type-checked by C without being made (sizeof does not evaluate its
 * operand), so this program need not link the library. */
int qeltest_c_prototypes(void) {
    QelCursor cursor = 0;
    ReceiverEntry receiver;
    AliasEntry alias;
    return (int)(sizeof(qel_GetReceiverEntryById(1, &receiver)) +
                 sizeof(qel_GetNextAliasEntry(1, &cursor, &alias)) + sizeof(qel_Free()));
}
