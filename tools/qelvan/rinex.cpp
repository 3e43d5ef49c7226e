// Each file's header is read up to END OF HEADER; its receiver type goes to
// qel_GetReceiverEntryByNameOrAlias exactly as written in columns 21-40
// (trailing blanks removed), the call a host makes with it.
#include "rinex.h"

#include "catalogue/names.h"
#include "header_input.h"
#include "igs_table.h"
#include "nearest.h"
#include "qelvan32.h"
#include "rinex_header.h"
#include "text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>

namespace qelvan {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// N is deduced from the array, so the length always fits the field; a plain char pointer does not
// compile here.
template <std::size_t N>
std::string Field(const char (&field)[N]) {
    return FieldText(field, N);
}

// How the library answers one receiver type.
struct Resolution {
    int result = QEL_NOT_FOUND;
    ReceiverEntry entry{};
    std::optional<std::string> alias;  // the alias that matched, when not the name
    std::vector<Suggestion> nearest;
    int nearestAliasCount = 0;         // AliasN of nearest[0] as the library read it
};

// The library tells which receiver matched but not through which text, so for a match the name and
// then the aliases are compared again on their keys. For a type not found, the nearest receivers
// are gathered instead. A disabled receiver takes the same path as a found one.
Resolution Resolve(const std::string& type) {
    Resolution r;
    r.result = qel_GetReceiverEntryByNameOrAlias(type.c_str(), &r.entry);
    if (r.result == QEL_NOT_FOUND) {
        r.nearest = NearestReceivers(type, 3);
        if (!r.nearest.empty()) {
            ReceiverEntry e;
            // A null cursor starts the walk at the first receiver.
            QelCursor cursor = nullptr;
            // The first receiver with that id and name is the one suggested.
            while (qel_GetNextReceiverEntry(&cursor, &e, 1) == QEL_FOUND) {
                // The id alone would not do, since receivers can share one. The alias count is
                // needed by LinesToAdd to number the new alias.
                if (e.id == r.nearest[0].id && Field(e.name) == r.nearest[0].name) {
                    r.nearestAliasCount = e.aliasCount;
                    break;
                }
            }
        }
        return r;
    }
    // By name, or else by the first of its aliases that has the key.
    const std::string key = SearchKey(type);
    char nameKey[sizeof r.entry.name + 1];
    qel::MakeFieldKey(r.entry.name, sizeof r.entry.name, nameKey);
    // Returning with alias unset is how a match by name is told: FileJson and FileText report
    // "name" when there is no alias.
    if (qel::NamesEqual(nameKey, key.c_str())) return r;
    QelCursor cursor = nullptr;
    AliasEntry a;
    while (qel_GetNextAliasEntry(r.entry.id, &cursor, &a) == QEL_FOUND) {
        char aliasKey[sizeof a.text + 1];
        qel::MakeFieldKey(a.text, sizeof a.text, aliasKey);
        if (qel::NamesEqual(aliasKey, key.c_str())) {
            r.alias = Field(a.text);
            break;
        }
    }
    return r;
}

// The lines that make the type an alias of the nearest receiver.
std::vector<std::string> LinesToAdd(const std::string& type, const Resolution& r, std::string* note) {
    // Either returns the three lines and leaves *note alone, or returns nothing and puts the
    // reason in *note. The caller tells the two apart by whether the list is empty.
    if (r.nearest.empty()) {
        *note = "the catalogue has no receiver to add it to";
        return {};
    }
    // Must come before type[first] is read: in a text of blanks alone find_first_not_of gives
    // npos, which is no valid index.
    if (SearchKey(type).empty()) {
        *note = "the type is blank, so no alias can name it";
        return {};
    }
    const std::size_t first = type.find_first_not_of(" \t");
    if (type[first] == '.') {
        *note = "an alias that starts with '.' is skipped, so this type cannot be one";
        return {};
    }
    // Aliases are numbered from 0, so the present count is also the next free number. With a count
    // of 2 the lines are AliasN=3 and Alias2=...; a negative count is treated as 0.
    const int next = std::max(r.nearestAliasCount, 0);
    return {"[" + r.nearest[0].name + "]", "AliasN=" + std::to_string(next + 1),
            "Alias" + std::to_string(next) + "=" + type.substr(first)};
}

// An empty status means that the file has not been read yet. Collect presets "error" for paths it
// cannot use, and ReportRinex settles the rest. The resolution points into ReportRinex's map, so a
// report must not be used after that map is gone; it stays null when there is no receiver type to
// resolve.
struct FileReport {
    std::string path;
    std::string status;  // "found", "disabled", "not found", "no receiver line", "error"
    RinexHeader header;
    const Resolution* resolution = nullptr;
    std::optional<bool> standard;
};

// Keeps apart a header that was read but has an empty field, which gives "", and one that could
// not be read, which gives null.
json NullOr(const std::string& text, bool present) { return present ? json(ToUtf8(text)) : json(nullptr); }

json FileJson(const FileReport& f) {
    const bool read = f.header.ok;
    json j = {{"path", ToUtf8(f.path)},
              {"status", f.status},
              {"rinex_version", NullOr(f.header.version, read)},
              {"marker", NullOr(f.header.marker, read)},
              {"receiver", read && f.header.hasReceiver
                               ? json{{"number", ToUtf8(f.header.number)},
                                      {"type", ToUtf8(f.header.type)},
                                      {"version", ToUtf8(f.header.firmware)}}
                               : json(nullptr)}};
    if (const Resolution* r = f.resolution) {
        // A disabled receiver also gets a "match" object; only "status" tells it from an enabled
        // one.
        if (r->result != QEL_NOT_FOUND) {
            j["match"] = {{"id", r->entry.id},
                          {"name", ToUtf8(Field(r->entry.name))},
                          {"via", r->alias ? "alias" : "name"},
                          {"alias", r->alias ? json(ToUtf8(*r->alias)) : json(nullptr)}};
        } else {
            // The key is written even when nothing is near, as an empty array.
            json s = json::array();
            for (const Suggestion& n : r->nearest)
                s.push_back({{"id", n.id}, {"name", ToUtf8(n.name)}});
            j["suggestions"] = s;
        }
    }
    // Present only when an IGS table was given and the file names a receiver.
    if (f.standard) j["standard"] = *f.standard;
    if (f.status == "error") j["error"] = ToUtf8(f.header.error);
    return j;
}

// The order of the early returns matters: a file with an error or without a receiver line has no
// resolution, and the code after them dereferences it.
std::string FileText(const FileReport& f) {
    std::string line = f.path + ": ";
    if (f.status == "error") return line + "error: " + f.header.error + "\n";
    line += "RINEX " + f.header.version + (f.header.compact ? " (compact)" : "");
    if (!f.header.marker.empty()) line += ", marker " + Quoted(f.header.marker);
    if (!f.header.hasReceiver) return line + ": no receiver line (REC # / TYPE / VERS)\n";
    line += ", receiver " + Quoted(f.header.type) + " (number " + Quoted(f.header.number) +
            ", version " + Quoted(f.header.firmware) + "): ";
    const Resolution& r = *f.resolution;
    if (r.result != QEL_NOT_FOUND) {
        line += f.status + ": " + std::to_string(r.entry.id) + " " + Quoted(Field(r.entry.name)) +
                (r.alias ? " by alias " + Quoted(*r.alias) : std::string(" by name"));
    } else {
        line += "not found";
        for (std::size_t i = 0; i < r.nearest.size(); ++i) {
            const Suggestion& n = r.nearest[i];
            // The first suggestion is introduced by "; nearest: ", later ones by a comma.
            line += (i ? ", " : "; nearest: ") + std::to_string(n.id) + " " + Quoted(n.name);
            if (n.via_alias) line += " (alias " + Quoted(n.matched) + ")";
        }
    }
    if (f.standard) line += *f.standard ? "; an IGS standard name" : "; not an IGS standard name";
    line += "\n";
    if (r.result == QEL_NOT_FOUND) {
        std::string note;
        const std::vector<std::string> add = LinesToAdd(f.header.type, r, &note);
        if (add.empty()) {
            line += "    " + note + "\n";
        } else {
            // With a count above 0 the section already has an AliasN line, so the user is told to
            // replace it and not to add a second one.
            line += "    to find it as an alias of " + Quoted(r.nearest[0].name) +
                    ", set these lines in its section of receiver.ini" +
                    (r.nearestAliasCount > 0 ? " (AliasN replaces the one there):\n" : ":\n");
            for (const std::string& a : add)
                line += "      " + a + "\n";
        }
    }
    return line;
}

// The files to read: each file named, and the observation files under each
// folder named, in name order. A folder that cannot be walked is an error.
std::vector<FileReport> Collect(const std::vector<std::string>& paths) {
    std::vector<FileReport> files;
    // A path that cannot be used becomes a report of its own instead of an exception, so the
    // remaining paths are still read.
    auto failed = [&](const std::string& path, const std::string& why) {
        FileReport f;
        f.path = path;
        f.status = "error";
        f.header.error = why;
        files.push_back(std::move(f));
    };
    for (const std::string& path : paths) {
        std::error_code ec;
        const fs::file_status st = fs::status(path, ec);
        if (ec || !fs::exists(st)) {
            failed(path, "no such file or folder");
            continue;
        }
        // A file named outright is taken without a look at its name; IsObservationFileName applies
        // only to what is found inside folders.
        if (!fs::is_directory(st)) {
            FileReport f;
            f.path = path;
            files.push_back(std::move(f));
            continue;
        }
        std::vector<std::string> found;
        // The error_code forms keep the walk from throwing. An error on opening the folder or on
        // stepping further ends the loop through the same ec, while subfolders without permission
        // are passed over.
        fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            // A separate code, so that one entry whose type cannot be read does not end the whole
            // walk.
            std::error_code fileEc;
            if (it->is_regular_file(fileEc) && IsObservationFileName(it->path().filename().string()))
                found.push_back(it->path().string());
        }
        // What was found before the failure is kept, and follows the error entry in the report.
        if (ec) failed(path, "cannot read the folder: " + ec.message());
        // Directory iteration has no defined order. Sorting each folder by itself makes the output
        // repeatable while the arguments keep their own order.
        std::sort(found.begin(), found.end());
        for (std::string& p : found) {
            FileReport f;
            f.path = std::move(p);
            files.push_back(std::move(f));
        }
    }
    return files;
}

// A failure leaves only header.error filled. ReportRinex then sees that header.ok is not set and
// turns the report into an error.
void ReadOne(FileReport& f) {
    std::error_code ec;
    // Also turns away named pipes and devices, where a read could block. A file that has vanished
    // since Collect ends here too, as the ec form returns false.
    if (!fs::is_regular_file(f.path, ec)) {
        f.header.error = "not a regular file";
        return;
    }
    std::string error;
    std::unique_ptr<ByteSource> source = OpenDecompressed(f.path, &error);
    if (!source) {
        f.header.error = error;
        return;
    }
    f.header = ReadRinexHeader(*source);
}

}  // namespace

// The IGS table is loaded before any path is looked at, so a bad table ends the run with no
// partial output.
int ReportRinex(const Context& ctx, const std::vector<std::string>& paths, const std::string& igsTable) {
    // Looked up by exact text, so case and inner blanks count here, unlike in the library's own
    // lookup.
    std::set<std::string> standard;
    if (!igsTable.empty()) {
        IgsTable table;
        std::string error;
        if (!LoadIgsTable(igsTable, &table, &error)) return Fail(ctx, error);
        for (const IgsReceiver& r : table.receivers)
            standard.insert(r.name);
    }
    std::vector<FileReport> files = Collect(paths);
    // Happens only when every path is a readable folder without observation files, because a named
    // file or a failed path always adds an entry.
    if (files.empty()) return Fail(ctx, "no RINEX observation files (*.yyo, *.yyd, *.rnx, *.crx, *.obs) in the folders given");

    // Reports hold pointers to these values. A std::map does not move its elements when others are
    // inserted, so the pointers stay good; a container that relocates them would break this.
    std::map<std::string, Resolution> resolved;  // many files name the same type
    int found = 0, disabled = 0, notFound = 0, errors = 0;
    json list = json::array();
    for (FileReport& f : files) {
        // A status set by Collect means there is nothing to read.
        if (f.status.empty()) ReadOne(f);
        if (!f.header.ok) {
            f.status = "error";
            ++errors;
        } else if (!f.header.hasReceiver) {
            f.status = "no receiver line";
            // A file without a receiver line has its own status but is counted as not found in the
            // summary.
            ++notFound;
        } else {
            auto it = resolved.find(f.header.type);
            // Resolve walks the catalogue, so it is called only for a type not yet in the map.
            if (it == resolved.end()) it = resolved.emplace(f.header.type, Resolve(f.header.type)).first;
            f.resolution = &it->second;
            const int result = it->second.result;
            f.status = result == QEL_FOUND ? "found" : result == QEL_DISABLED ? "disabled" : "not found";
            ++(result == QEL_FOUND ? found : result == QEL_DISABLED ? disabled : notFound);
            if (!igsTable.empty()) f.standard = standard.count(f.header.type) != 0;
        }
        // Text goes out file by file as the work proceeds; JSON is held back, because it must be a
        // single document.
        if (ctx.json)
            list.push_back(FileJson(f));
        else
            ctx.out << FileText(f);
    }
    const int total = static_cast<int>(files.size());
    if (ctx.json) {
        json document = {{"files", list},
                         {"summary",
                          {{"files", total},
                           {"found", found},
                           {"disabled", disabled},
                           {"not_found", notFound},
                           {"errors", errors}}}};
        ctx.out << document.dump(2) << "\n";
    } else {
        ctx.out << total << (total == 1 ? " file: " : " files: ") << found << " found, " << disabled
                << " disabled, " << notFound << " not found, " << errors
                << (errors == 1 ? " error\n" : " errors\n");
    }
    // total is at least 1 here. Three errors in three files give kExitError, but one error beside
    // two found files gives kExitNotFound, and so does a single disabled receiver: kExitFound
    // needs every file found.
    if (errors == total) return kExitError;
    return found == total ? kExitFound : kExitNotFound;
}

}  // namespace qelvan
