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

/* Taking each function's address as C sees it proves the prototypes are C. */
int qeltest_c_prototypes(void) {
    int (QEL_CALL *byId)(short, ReceiverEntry *) = qel_GetReceiverEntryById;
    int (QEL_CALL *init)(const char *) = qel_Initialize;
    return byId != 0 && init != 0;
}
