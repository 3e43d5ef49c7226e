// The table of private-profile reads that both reader tests run: the
// portable reader's test runs every row through qel::ProfileFile, and the
// Windows build runs every row through GetPrivateProfileStringA /
// GetPrivateProfileIntA as well and checks that both agree.
//
// Plain data: no test framework and no platform calls here.
#pragma once

#include <string>
#include <vector>

namespace qel::test {

struct ProfileCase {
    enum class Read { kString, kInt };

    const char* id;      // names the row in failure messages
    std::string file;    // the file's bytes; may hold NUL, CR and bytes >= 0x80
    Read read;
    const char* section;
    const char* key;

    // String reads: GetString(section, key, def, buffer, size).
    const char* def;     // may be null
    int size;
    std::string expected;  // what lands in the buffer before the terminator
    int expectedRet;

    // Integer reads: GetInt(section, key, intDef).
    int intDef;
    unsigned expectedInt;

    // Non-null when this row must not be run against the system function,
    // with the reason. The expectation is then what Windows answers.
    const char* systemSkip;
};

// Every row, grouped by behaviour.
const std::vector<ProfileCase>& ProfileCases();

}  // namespace qel::test
