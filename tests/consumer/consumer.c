/* A host program built against the installed library: it includes the
 * installed header, links the installed library (import library on
 * Windows), points the catalogue at a folder and asks every kind of
 * question once. Usage: consumer FOLDER (the folder of fixture/receiver.ini).
 * Prints what failed and exits 1, or prints "consumer: ok". */
#include <qelvan32.h>

#include <stdio.h>
#include <string.h>

/* Runs one fixed sequence: load the folder, look receivers up, walk the lists, read the details,
   release. CHECK adds each mismatch to this counter and carries on, so a single run reports all of
   them, and the counter decides the last line and the exit status. Every question but the last
   comes between qel_Initialize and qel_Free, since the answers depend on the loaded fixture. */
static int failures = 0;

#define CHECK(cond)                                                  \
    do {                                                             \
        if (!(cond)) {                                               \
            printf("FAILED line %d: %s\n", __LINE__, #cond);         \
            ++failures;                                              \
        }                                                            \
    } while (0)

/* Starts from a null cursor, which means the head of the list, and stops at the first result other
   than QEL_FOUND. */
static int Count(int includeDisabled) {
    QelCursor cursor = NULL;
    ReceiverEntry e;
    int n = 0;
    while (qel_GetNextReceiverEntry(&cursor, &e, includeDisabled) == QEL_FOUND) ++n;
    return n;
}

int main(int argc, char **argv) {
    ReceiverEntry e;
    AliasEntry a;
    ManufacturerEntry m;
    BlueBookEntry bb;
    ExtendedObsParms x;
    QelCursor cursor = NULL;

    if (argc != 2) {
        fprintf(stderr, "usage: consumer FOLDER\n");
        return 2;
    }
    CHECK(qel_Initialize(argv[1]) == 0);

    CHECK(qel_GetReceiverEntryByNameOrAlias("h1", &e) == QEL_FOUND);
    /* The comparison is bounded by the field's width, so it does not depend on a terminator inside
       the name. */
    CHECK(strncmp(e.name, "Host1", sizeof e.name) == 0 && e.id == 1 && e.parms[0] == 0.5);
    CHECK(qel_GetReceiverEntryByName("HOST 1", &e) == QEL_FOUND && e.manufacturerId == 0);
    /* QEL_DISABLED still fills the record, which is why its flags can be read here. */
    CHECK(qel_GetReceiverEntryById(2, &e) == QEL_DISABLED && (e.flags & QEL_FLAG_L2) == 0);
    CHECK(qel_GetReceiverEntryByOldCVRId(5, 1, &e) == QEL_FOUND && e.id == 1);
    CHECK(qel_GetReceiverEntryByOldCVRId(5, 0, &e) == QEL_NOT_FOUND);

    /* The fixture has two receivers, one of them disabled. */
    CHECK(Count(1) == 2 && Count(0) == 1);
    CHECK(qel_GetNextCVRReceiverEntry(&cursor, &e, 1) == QEL_FOUND && e.id == 1);
    /* The receiver walk above stopped after one step, so its cursor must be cleared before it can
       begin a walk over another list. */
    cursor = NULL;
    CHECK(qel_GetNextAliasEntry(1, &cursor, &a) == QEL_FOUND && a.index == 0 &&
          strncmp(a.text, "H 1", sizeof a.text) == 0);
    CHECK(qel_GetNextAliasEntry(1, &cursor, &a) == QEL_NOT_FOUND);

    CHECK(qel_GetManufacturerEntryByName("other maker", &m) == QEL_FOUND && m.id == 1);
    CHECK(qel_GetManufacturerEntryById(0, &m) == QEL_FOUND &&
          strncmp(m.name, "HostMaker", sizeof m.name) == 0);
    cursor = NULL;
    CHECK(qel_GetNextManufacturerEntry(&cursor, &m) == QEL_FOUND && m.id == 0);

    CHECK(qel_GetBlueBookEntryById(1, &bb) == QEL_FOUND);
    CHECK(strcmp(bb.ngsCode, "007") == 0 && strcmp(bb.model, "HOST1") == 0 &&
          strcmp(bb.type, "DUAL CARRIER PHASE PPS") == 0);
    CHECK(qel_GetExtendedObsParms(1, &x) == QEL_FOUND && x.rows[3][0] == 1.0 && x.rows[3][3] == 4.0);
    CHECK(qel_GetExtendedObsParms(2, &x) == QEL_NO_ROWS);

    CHECK(qel_Free() == 0);
    /* After the release even an id that was found before gives QEL_NOT_FOUND. */
    CHECK(qel_GetReceiverEntryById(1, &e) == QEL_NOT_FOUND);

    printf("consumer: %s\n", failures ? "FAILED" : "ok");
    return failures ? 1 : 0;
}
