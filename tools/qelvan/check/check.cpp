// The checker runs the library's own loader over the file, through a
// profile source that records every read (section, key, default, size, the
// value and the line it came from) and what the loader made of it. Its
// view of the catalogue is what that loader built; every finding compares
// that record, and the file's structure, with what the text most likely
// meant. The passes (pass.h) each own a group of findings.
#include "check/check.h"

#include "check/pass.h"
#include "text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace qelvan {
namespace {

// Runs the passes in their order and returns the findings in line order.
std::vector<Finding> Check(const qel::ProfileFile& profile, const std::string& file,
                           std::string_view bytes = {}) {
    // The state keeps a reference to the profile and a view of the bytes, and its constructor
    // builds the load record before any pass starts. Each pass is a temporary that works on this
    // one state, so whatever a pass leaves for a later one has to be stored here.
    checker::CheckState state(profile, file, bytes);
    checker::StructurePass(state).Run();
    checker::ListPass(state).Run();
    checker::ReceiverPass(state).Run();
    // Reads receivers_, unreadReceivers_, home_ and hidden_ from the shared state, so it has to
    // follow the passes that fill them. With receivers_ still empty, its loop over names and ids
    // would report nothing.
    checker::LinkPass(state).Run();
    checker::CommentPass(state).Run();
    std::stable_sort(state.findings.begin(), state.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    // A member of a local object is not moved implicitly on return; without std::move the whole
    // vector would be copied.
    return std::move(state.findings);
}

}  // namespace

// Searches the table by kind, so the order of its rows does not matter. Count has no row and
// yields an empty string.
const char* KindName(FindingKind kind) {
    static constexpr struct {
        FindingKind kind;
        const char* name;
    } kNames[] = {
    {FindingKind::AliasCountLow, "alias-count-low"},
    {FindingKind::AliasGap, "alias-gap"},
    {FindingKind::AliasLength, "alias-length"},
    {FindingKind::ByteOrderMark, "byte-order-mark"},
    {FindingKind::ControlByte, "control-byte"},
    {FindingKind::DuplicateKey, "duplicate-key"},
    {FindingKind::DuplicateSection, "duplicate-section"},
    {FindingKind::EmptyList, "empty-list"},
    {FindingKind::EmptyName, "empty-name"},
    {FindingKind::ExtraTokens, "extra-tokens"},
    {FindingKind::FlagValue, "flag-value"},
    {FindingKind::HomeManufacturer, "home-manufacturer"},
    {FindingKind::InlineComment, "inline-comment"},
    {FindingKind::IntegerForm, "integer-form"},
    {FindingKind::IntegerRange, "integer-range"},
    {FindingKind::ListCut, "list-cut"},
    {FindingKind::ManufacturerName, "manufacturer-name"},
    {FindingKind::MissingSection, "missing-section"},
    {FindingKind::NameLength, "name-length"},
    {FindingKind::NoNumbers, "no-numbers"},
    {FindingKind::NoSection, "no-section"},
    {FindingKind::NoValueLine, "no-value-line"},
    {FindingKind::NumberToken, "number-token"},
    {FindingKind::ShadowedAlias, "shadowed-alias"},
    {FindingKind::ShadowedManufacturer, "shadowed-manufacturer"},
    {FindingKind::ShadowedName, "shadowed-name"},
    {FindingKind::SharedId, "shared-id"},
    {FindingKind::SharedOldId, "shared-old-id"},
    {FindingKind::UnknownManufacturer, "unknown-manufacturer"},
    {FindingKind::UnlistedSection, "unlisted-section"},
    {FindingKind::UnusedKey, "unused-key"},
    {FindingKind::ValueCut, "value-cut"},
    };
    // A kind added to the enum without a row here changes Count but not the table, and the build
    // stops.
    static_assert(sizeof kNames / sizeof kNames[0] == static_cast<std::size_t>(FindingKind::Count),
                  "every kind has a name");
    for (const auto& k : kNames)
        if (k.kind == kind) return k.name;
    return "";
}

std::vector<std::string> KindNames() {
    std::vector<std::string> names;
    // Casting each integer below Count relies on the enumerators being numbered from 0 without
    // gaps, so none may be given a value of its own.
    for (int k = 0; k < static_cast<int>(FindingKind::Count); ++k)
        names.push_back(KindName(static_cast<FindingKind>(k)));
    return names;
}

// Works on its own copy of the list. remove_if keeps the order of what stays, so line order
// survives; a name that matches no kind removes nothing.
std::vector<Finding> WithoutKinds(std::vector<Finding> findings, const std::vector<std::string>& kinds) {
    findings.erase(std::remove_if(findings.begin(), findings.end(),
                                  [&](const Finding& f) {
                                      return std::find(kinds.begin(), kinds.end(), f.kind) != kinds.end();
                                  }),
                   findings.end());
    return findings;
}

// Severity defaults to kError, so a finding whose severity was never set counts here.
std::size_t ErrorCount(const std::vector<Finding>& findings) {
    return static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(), [](const Finding& f) {
        return f.severity == Severity::kError;
    }));
}

std::vector<Finding> CheckProfile(const qel::ProfileFile& profile, const std::string& file) {
    return Check(profile, file);
}

// The profile lives only for this call. That is enough, because a Finding owns its strings and
// refers to neither the profile nor the bytes.
std::vector<Finding> CheckText(std::string_view bytes, const std::string& file) {
    qel::ProfileFile profile;
    profile.LoadFromMemory(bytes.data(), bytes.size());
    return Check(profile, file, bytes);
}

bool CheckFile(const std::string& path, const std::string& file, std::vector<Finding>* findings) {
    // Cleared before the first return, so a failed read does not leave the findings of an earlier
    // file in the caller's vector.
    findings->clear();
    qel::ProfileFile probe;  // refuses what is no regular file, as the library's reads do
    if (!probe.Load(path.c_str(), qel::ProfileFile::Keep::ReadsOnly)) return false;
    // The probe only decides whether the file is accepted; its content is dropped and the file is
    // read again below, as CheckText needs the raw bytes.
    probe.Clear();
    // Binary mode keeps line ends and control bytes as they are in the file; text mode on Windows
    // would alter them.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    *findings = CheckText(bytes, file);
    return true;
}

namespace {

const char* SeverityName(Severity s) { return s == Severity::kNote ? "note" : "error"; }

}  // namespace

std::string FindingsText(const std::vector<Finding>& findings, const std::string& file) {
    std::string out;
    // Goes through the list once per severity, so errors precede notes and each group keeps the
    // order of the list.
    for (const Severity severity : {Severity::kError, Severity::kNote})
        for (const Finding& f : findings) {
            if (f.severity != severity) continue;
            out += f.file;
            if (f.line > 0) out += ":" + std::to_string(f.line);
            out += ":";
            if (!f.section.empty()) out += " [" + f.section + "]";
            if (!f.key.empty()) out += " " + f.key;
            out += std::string(": ") + (severity == Severity::kNote ? "note: " : "") + f.effect +
                   "\n    fix: " + f.fix + "\n";
        }
    // Subtracting gives the notes only because Severity has two values; a third would be counted
    // as a note here.
    const std::size_t errors = ErrorCount(findings), notes = findings.size() - errors;
    // "no findings" speaks of errors alone: a file with notes but no errors gets these words,
    // followed by the count of its notes.
    out += file + ": " +
           (errors == 0 ? std::string("no findings") : checker::Plural(errors, "finding", "findings"));
    if (notes > 0)
        out += ", " + checker::Plural(notes, "note", "notes") + " (a note changes nothing a host gets)";
    return out + "\n";
}

nlohmann::ordered_json FindingsJson(const std::vector<Finding>& findings, const std::string& file) {
    // Both start as empty arrays, so a report without errors or notes holds [] rather than null.
    nlohmann::ordered_json errors = nlohmann::ordered_json::array(), notes = errors;
    // Text from the file is converted because JSON strings must be UTF-8, and the library's dump
    // throws on invalid bytes by default. A line of 0 is written as null.
    for (const Finding& f : findings) {
        (f.severity == Severity::kNote ? notes : errors)
            .push_back({{"file", PathToUtf8(f.file)},
                        {"line", f.line > 0 ? nlohmann::ordered_json(f.line)
                                            : nlohmann::ordered_json(nullptr)},
                        {"section", ToUtf8(f.section)},
                        {"key", ToUtf8(f.key)},
                        {"kind", f.kind},
                        {"severity", SeverityName(f.severity)},
                        {"effect", ToUtf8(f.effect)},
                        {"fix", ToUtf8(f.fix)}});
    }
    // Counted before the arrays are moved into the result, as a moved-from array no longer tells
    // its size.
    const std::size_t errorCount = errors.size(), noteCount = notes.size();
    return {{"file", PathToUtf8(file)},
            {"count", errorCount},
            {"findings", std::move(errors)},
            {"note_count", noteCount},
            {"notes", std::move(notes)}};
}

}  // namespace qelvan
