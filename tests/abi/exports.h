// The export table as hosts know it: names and ordinals that never change.
#pragma once

namespace qeltest {

struct Export {
    const char* name;
    int ordinal;
};

inline constexpr Export kExports[] = {
    {"qel_GetNextReceiverEntry", 1},
    {"qel_GetNextAliasEntry", 2},
    {"qel_GetNextManufacturerEntry", 3},
    {"qel_GetReceiverEntryById", 4},
    {"qel_GetReceiverEntryByName", 5},
    {"qel_GetReceiverEntryByNameOrAlias", 6},
    {"qel_GetReceiverEntryByOldCVRId", 7},
    {"qel_GetManufacturerEntryByName", 8},
    {"qel_GetManufacturerEntryById", 9},
    {"qel_GetNextCVRReceiverEntry", 10},
    {"qel_GetBlueBookEntryById", 11},
    {"qel_GetExtendedObsParms", 12},
    {"qel_Initialize", 13},
    {"qel_Free", 14},
};

// The string table, id by id, as the library must carry it.
struct TableString {
    int id;
    const char* text;
};

inline constexpr TableString kTableStrings[] = {
    {100, "receiver.ini"}, {120, "Receivers"}, {121, "Manufacturers"}, {140, "RxId"},
    {141, "OldRxId"}, {142, "L2"}, {143, "AliasN"}, {144, "Alias"}, {145, "Manufacturer"},
    {147, "Parms"}, {148, "Enabled"}, {149, "Corvane"}, {150, "BBNGSCode"},
    {151, "BBManufacturer"}, {152, "BBType"}, {153, "BBModel"}, {160, ""}, {161, "."},
    {162, "Yes"}, {164, "Unknown"}, {166, "000"}, {167, "SGL CARRIER PHASE SPS"},
    {168, "DUAL CAR CODE-CODELESS"}, {169, "DUAL CARRIER PHASE PPS"},
};

}  // namespace qeltest
