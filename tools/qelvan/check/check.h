// The checker behind "qelvan check": runs the library's loader over a
// receiver.ini and reports every construct whose effect is unlikely to be
// what its writer meant (a list cut off by a gap, a name too long to be
// found, an id two receivers share, a flag written "Y", ...).
#pragma once

#include "ini/profile_reader.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace qelvan {

// What a finding is about. Each kind has a stable short name ("alias-gap"),
// which the reports give.
enum class FindingKind {
    AliasCountLow,
    AliasGap,
    AliasLength,
    ByteOrderMark,
    ControlByte,
    DuplicateKey,
    DuplicateSection,
    EmptyList,
    EmptyName,
    ExtraTokens,
    FlagValue,
    HomeManufacturer,
    InlineComment,
    IntegerForm,
    IntegerRange,
    ListCut,
    ManufacturerName,
    MissingSection,
    NameLength,
    NoNumbers,
    NoSection,
    NoValueLine,
    NumberToken,
    ShadowedAlias,
    ShadowedManufacturer,
    ShadowedName,
    SharedId,
    SharedOldId,
    UnknownManufacturer,
    UnlistedSection,
    UnusedKey,
    ValueCut,
    Count
};
const char* KindName(FindingKind kind);
// The short names of every kind, in the order of the enum.
std::vector<std::string> KindNames();

// A note changes nothing a host gets (a 20-character name whose full text
// is also its alias, so every lookup by name or alias finds it); an error
// is anything else. Only errors fail a check.
enum class Severity { kError, kNote };

struct Finding {
    std::string file;     // as the user named it
    int line = 0;         // 1-based; 0 when the finding is about the file as a whole
    std::string section;  // empty when the file as a whole is meant
    std::string key;      // empty when the section as a whole is meant
    std::string kind;     // KindName of its kind, e.g. "alias-gap"
    std::string effect;   // what the library does with it
    std::string fix;      // what to write instead
    Severity severity = Severity::kError;
};

// The findings left when those of the kinds named are taken out.
std::vector<Finding> WithoutKinds(std::vector<Finding> findings, const std::vector<std::string>& kinds);

// The number of findings that are errors.
std::size_t ErrorCount(const std::vector<Finding>& findings);

// Checks a file already read into the reader; findings come in line order.
std::vector<Finding> CheckProfile(const qel::ProfileFile& profile, const std::string& file);

// Checks the file's content; unlike CheckProfile it also sees what the
// reader's structure does not show (a byte-order mark).
std::vector<Finding> CheckText(std::string_view bytes, const std::string& file);

// Reads the file at path and checks it. Returns false, with no findings,
// when the file cannot be read.
bool CheckFile(const std::string& path, const std::string& file, std::vector<Finding>* findings);

// The report: one "file:line: [section] key: effect" line and one "fix:"
// line per finding, the errors first and then the notes (marked "note:"),
// then a summary line that counts them apart. In JSON the errors are
// "findings" (counted by "count") and the notes "notes" ("note_count"),
// each with its "severity".
std::string FindingsText(const std::vector<Finding>& findings, const std::string& file);
nlohmann::ordered_json FindingsJson(const std::vector<Finding>& findings, const std::string& file);

}  // namespace qelvan
