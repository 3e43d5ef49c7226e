/*
 * Recognises a receiver type with a version at its end and plans moving that version to its own
 * columns. UngluedWrites is the whole path: it splits the type, has the caller's nameOf turn the
 * first part into a catalogue name, and lets GluedVersionWrites build the two writes. Nothing is
 * written to a header here. The result is both writes or none, so the name is not corrected while
 * the version is dropped.
 */
#include "rinex/glued_version.h"

#include "rinex/rinex_header.h"

namespace qelvan {

std::optional<GluedVersion> SplitGluedVersion(const std::string& type) {
    const std::string_view t = TrimRight(type);
    const std::size_t blank = t.rfind(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    std::string_view token = t.substr(blank + 1);
    const std::string_view name = TrimRight(t.substr(0, blank));
    if (name.empty()) return std::nullopt;
    std::string_view digits = token;
    if (!digits.empty() && (digits[0] == 'v' || digits[0] == 'V')) digits.remove_prefix(1);
    // Digit runs joined by single dots, at least two runs.
    int runs = 0;
    bool inRun = false;
    for (char c : digits) {
        if (c >= '0' && c <= '9') {
            if (!inRun) ++runs;
            inRun = true;
        } else if (c == '.' && inRun) {
            inRun = false;
        } else {
            return std::nullopt;
        }
    }
    // "5.45" ends here with two runs. A lone "5" has one run and "5.4." ends outside a run, so
    // both stay part of the type.
    if (runs < 2 || !inRun) return std::nullopt;
    return GluedVersion{std::string(name), std::string(token)};
}

std::vector<FieldWrite> GluedVersionWrites(const GluedVersion& glued, const std::string& name,
                                           const std::string& firmware, std::string* why) {
    const std::string_view held = Trim(firmware);
    // Only the identical text counts as the same version: "v5.45" in the type and "5.45" in the
    // field are a conflict.
    if (!held.empty() && held != glued.version) {
        *why = "the type ends in the version '" + glued.version + "', but columns 41-60 hold '" +
               std::string(held) + "'";
        return {};
    }
    std::vector<FieldWrite> writes;
    for (const auto& [id, value] : {std::pair<FieldId, std::string>{FieldId::kReceiverType, name},
                                    {FieldId::kReceiverVersion, glued.version}}) {
        std::optional<FieldWrite> w = WriteOf(FieldOf(id), value, why);
        if (!w) return {};
        writes.push_back(std::move(*w));
    }
    return writes;
}

std::vector<FieldWrite> UngluedWrites(const std::string& type, const std::string& firmware,
                                      const std::function<std::string(const std::string&)>& nameOf,
                                      std::string* note) {
    const std::optional<GluedVersion> glued = SplitGluedVersion(type);
    if (!glued) return {};
    const std::string name = nameOf(glued->name);
    // A name that does not resolve ends without a note, as does a type with no version.
    if (name.empty()) return {};
    std::string why;
    std::vector<FieldWrite> writes = GluedVersionWrites(*glued, name, firmware, &why);
    if (!why.empty())
        *note = "receiver '" + type + "' is '" + name + "' with its version glued to it; not mended: " + why;
    return writes;
}

}  // namespace qelvan
