// Each file's header is read up to END OF HEADER; its receiver type goes to
// qel_GetReceiverEntryByNameOrAlias exactly as written in columns 21-40
// (trailing blanks removed), the call a host makes with it.
#include "rinex/rinex.h"

#include "view/catalogue.h"
#include "rinex/header_input.h"
#include "rinex/ordered_pool.h"
#include "igs/igs_table.h"
#include "files/interrupt.h"
#include "view/nearest.h"
#include "qelvan32.h"
#include "rinex/rinex_header.h"
#include "text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <memory>
#include <mutex>
#include <set>

namespace qelvan {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

template <std::size_t N>
std::string Field(const char (&field)[N]) {
    return FieldText(field, N);
}

// How the library answers one receiver type.
struct Resolution {
    int result = QEL_NOT_FOUND;
    ReceiverEntry entry{};
    // The alias that matched, when not the name; empty when its text cannot
    // be read (see MatchedAlias).
    std::optional<std::string> alias;
    std::vector<Suggestion> nearest;
    int nearestAliasCount = 0;         // AliasN of nearest[0] as the library read it
};

Resolution Resolve(const std::string& type) {
    Resolution r;
    r.result = qel_GetReceiverEntryByNameOrAlias(type.c_str(), &r.entry);
    if (r.result == QEL_NOT_FOUND) {
        r.nearest = NearestReceivers(type, 3);
        if (!r.nearest.empty()) {
            ReceiverEntry e;
            QelCursor cursor = nullptr;
            // The first receiver with that id and name is the one suggested.
            while (qel_GetNextReceiverEntry(&cursor, &e, 1) == QEL_FOUND) {
                if (e.id == r.nearest[0].id && Field(e.name) == r.nearest[0].name) {
                    r.nearestAliasCount = e.aliasCount;
                    break;
                }
            }
        }
        return r;
    }
    r.alias = MatchedAlias(type, r.entry);
    return r;
}

// Each type's resolution, made once however many threads ask for it at
// once; what it hands out stays in place for the cache's life.
class ResolutionCache {
public:
    const Resolution& Get(const std::string& type) {
        Slot* slot;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            std::unique_ptr<Slot>& s = slots_[type];
            if (!s) s = std::make_unique<Slot>();
            slot = s.get();
        }
        std::call_once(slot->once, [&] { slot->resolution = Resolve(type); });
        return slot->resolution;
    }

private:
    struct Slot {
        std::once_flag once;
        Resolution resolution;
    };
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Slot>> slots_;
};

// The lines that make the type an alias of the nearest receiver.
std::vector<std::string> LinesToAdd(const std::string& type, const Resolution& r, std::string* note) {
    if (r.nearest.empty()) {
        *note = "the catalogue has no receiver to add it to";
        return {};
    }
    if (SearchKey(type).empty()) {
        *note = "the type is blank, so no alias can name it";
        return {};
    }
    const std::size_t first = type.find_first_not_of(" \t");
    if (type[first] == '.') {
        *note = "an alias that starts with '.' is skipped, so this type cannot be one";
        return {};
    }
    const int next = std::max(r.nearestAliasCount, 0);
    return {"[" + r.nearest[0].name + "]", "AliasN=" + std::to_string(next + 1),
            "Alias" + std::to_string(next) + "=" + type.substr(first)};
}

struct FileReport {
    std::string path;
    std::string status;  // "found", "disabled", "not found", "no receiver line", "error"
    RinexHeader header;
    const Resolution* resolution = nullptr;
    std::optional<bool> standard;
    bool walkedRegular = false;  // the walk saw a regular file, not a link: not looked at again
    std::string text;            // the report as text, or with --json as a value of the document
};

json NullOr(const std::string& text, bool present) { return present ? json(ToUtf8(text)) : json(nullptr); }

// A value as it appears levels deep in a document dumped with an indent
// of 2, its first line indented too. No string of a dump holds a line end.
std::string Nested(const json& value, int levels) {
    const std::string indent(static_cast<std::size_t>(2 * levels), ' ');
    std::string text = value.dump(2), out = indent;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        out += c;
        if (c == '\n') out += indent;
    }
    return out;
}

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
        if (r->result != QEL_NOT_FOUND) {
            j["match"] = {{"id", r->entry.id},
                          {"name", ToUtf8(Field(r->entry.name))},
                          {"via", r->alias ? "alias" : "name"},
                          {"alias", r->alias && !r->alias->empty() ? json(ToUtf8(*r->alias)) : json(nullptr)}};
        } else {
            json s = json::array();
            for (const Suggestion& n : r->nearest)
                s.push_back({{"id", n.id}, {"name", ToUtf8(n.name)}});
            j["suggestions"] = s;
        }
    }
    if (f.standard) j["standard"] = *f.standard;
    if (f.status == "error") j["error"] = ToUtf8(f.header.error);
    return j;
}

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
                (!r.alias          ? std::string(" by name")
                 : r.alias->empty() ? std::string(" by an alias")
                                    : " by alias " + Quoted(*r.alias));
    } else {
        line += "not found";
        for (std::size_t i = 0; i < r.nearest.size(); ++i) {
            const Suggestion& n = r.nearest[i];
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
            line += "    to find it as an alias of " + Quoted(r.nearest[0].name) +
                    ", set these lines in its section of receiver.ini" +
                    (r.nearestAliasCount > 0 ? " (AliasN replaces the one there):\n" : ":\n");
            for (const std::string& a : add)
                line += "      " + a + "\n";
        }
    }
    return line;
}

FileReport Pending(const std::string& path) {
    FileReport f;
    f.path = path;
    return f;
}

FileReport Failed(const std::string& path, const std::string& why) {
    FileReport f = Pending(path);
    f.status = "error";
    f.header.error = why;
    return f;
}

// The observation files under root, and an error for each folder or entry
// on the way that cannot be read. Links to folders are not followed.
// unread: the files whose names are compressed observation file names in a
// form not read here. Stops early on an interrupt.
void WalkFolder(const fs::path& root, std::vector<FileReport>* out, std::vector<std::string>* unread) {
    std::vector<fs::path> folders{root};
    while (!folders.empty() && InterruptSignal() == 0) {
        const fs::path folder = std::move(folders.back());
        folders.pop_back();
        std::error_code ec;
        fs::directory_iterator it(folder, ec), end;
        for (; !ec && it != end && InterruptSignal() == 0; it.increment(ec)) {
            const fs::path& path = it->path();
            // The entry's type as the folder listing gives it, where it does,
            // saves a look at each file; a link is looked at through.
            std::error_code typeEc;
            const bool link = it->is_symlink(typeEc);
            if (!link && it->is_directory(typeEc)) {
                folders.push_back(path);
                continue;
            }
            const std::string name = path.filename().string();
            if (!IsObservationFileName(name)) {
                if (HasUnreadCompression(name)) unread->push_back(path.string());
                continue;
            }
            if (!link && !typeEc && it->is_regular_file(typeEc)) {
                out->push_back(Pending(path.string()));
                out->back().walkedRegular = true;
                continue;
            }
            const fs::file_status st = fs::status(path, typeEc);
            if (!typeEc && !fs::exists(st)) typeEc = std::make_error_code(std::errc::no_such_file_or_directory);
            if (typeEc)
                out->push_back(Failed(path.string(), "cannot read it: " + typeEc.message()));
            else if (fs::is_regular_file(st))
                out->push_back(Pending(path.string()));
            else if (!fs::is_directory(st))
                out->push_back(Failed(path.string(), "not a regular file"));
        }
        if (ec) out->push_back(Failed(folder.string(), "cannot read the folder: " + ec.message()));
    }
}

// The files to read: each file named, and the observation files under each
// folder named, in name order.
std::vector<FileReport> Collect(const std::vector<std::string>& paths, std::vector<std::string>* unread) {
    std::vector<FileReport> files;
    for (const std::string& path : paths) {
        std::error_code ec;
        const fs::file_status st = fs::status(path, ec);
        if (ec || !fs::exists(st)) {
            files.push_back(Failed(path, "no such file or folder"));
            continue;
        }
        if (!fs::is_directory(st)) {
            files.push_back(Pending(path));
            continue;
        }
        std::vector<FileReport> found;
        WalkFolder(path, &found, unread);
        std::sort(found.begin(), found.end(),
                  [](const FileReport& a, const FileReport& b) { return a.path < b.path; });
        for (FileReport& f : found) files.push_back(std::move(f));
    }
    std::sort(unread->begin(), unread->end());
    return files;
}

void ReadOne(FileReport& f) {
    std::error_code ec;
    if (!f.walkedRegular && !fs::is_regular_file(f.path, ec)) {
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

int ReportRinex(const Context& ctx, const std::vector<std::string>& paths, const RinexOptions& options) {
    const std::string& igsTable = options.igsTable;
    std::set<std::string> standard;
    if (!igsTable.empty()) {
        IgsTable table;
        std::string error;
        if (!LoadIgsTable(igsTable, &table, &error)) return Fail(ctx, error);
        for (const IgsReceiver& r : table.receivers)
            standard.insert(r.name);
    }
    // From here an interrupt ends the walk, or the reading after the line
    // being written, with the summary of the files read.
    InstallInterruptHandlers();
    std::vector<std::string> unread;
    std::vector<FileReport> files = Collect(paths, &unread);
    if (!unread.empty()) {
        std::string line = "qelvan: warning: " + std::to_string(unread.size()) +
                           (unread.size() == 1 ? " file" : " files") +
                           " skipped, compressed in a form this tool does not read:";
        for (std::size_t i = 0; i < unread.size(); ++i) line += (i ? ", " : " ") + Quoted(unread[i]);
        ctx.err << line << "\n";
    }
    if (files.empty() && InterruptSignal() == 0)
        return Fail(ctx, "no RINEX observation files (*.yyo, *.yyd, *.rnx, *.crx, *.obs) in the folders given");

    // Each file is read, its type resolved and its report made on the pool;
    // the reports are tallied and written on this thread in the walk's order.
    ResolutionCache resolved;  // many files name the same type
    auto reportFile = [&](std::size_t i) {
        FileReport& f = files[i];
        if (InterruptSignal() != 0) return;
        if (f.status.empty()) ReadOne(f);
        if (!f.header.ok) {
            f.status = "error";
        } else if (!f.header.hasReceiver) {
            f.status = "no receiver line";
        } else {
            f.resolution = &resolved.Get(f.header.type);
            const int result = f.resolution->result;
            f.status = result == QEL_FOUND ? "found" : result == QEL_DISABLED ? "disabled" : "not found";
            if (!igsTable.empty()) f.standard = standard.count(f.header.type) != 0;
        }
        // With --json, a value of the document's "files" list as dump(2) of
        // the whole document writes it, so that the list goes out as it grows.
        f.text = ctx.json ? Nested(FileJson(f), 2) : FileText(f);
    };
    int found = 0, disabled = 0, notFound = 0, errors = 0;
    auto writeReport = [&](std::size_t i) {
        if (InterruptSignal() != 0) return false;
        FileReport& f = files[i];
        ++(f.status == "error"      ? errors
           : f.status == "found"    ? found
           : f.status == "disabled" ? disabled
                                    : notFound);
        if (ctx.json) ctx.out << (i == 0 ? "{\n  \"files\": [\n" : ",\n");
        ctx.out << f.text;
        std::string().swap(f.text);
        return true;
    };
    const int total = static_cast<int>(MapInOrder(files.size(), options.jobs, reportFile, writeReport));
    if (ctx.json) {
        const json summary = {{"files", total},
                              {"found", found},
                              {"disabled", disabled},
                              {"not_found", notFound},
                              {"errors", errors}};
        ctx.out << (total == 0 ? "{\n  \"files\": [],\n" : "\n  ],\n") << "  \"summary\": "
                << Nested(summary, 1).substr(2) << "\n}\n";
    } else {
        ctx.out << total << (total == 1 ? " file: " : " files: ") << found << " found, " << disabled
                << " disabled, " << notFound << " not found, " << errors
                << (errors == 1 ? " error\n" : " errors\n");
    }
    if (InterruptSignal() != 0) {
        ctx.err << "qelvan: interrupted after " << total << (total == 1 ? " file" : " files") << "\n";
        return InterruptExitStatus();
    }
    if (errors == total) return kExitError;
    return found == total ? kExitFound : kExitNotFound;
}

}  // namespace qelvan
