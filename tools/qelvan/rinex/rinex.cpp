// Each file's header is read up to END OF HEADER; its receiver type goes to
// qel_GetReceiverEntryByNameOrAlias exactly as written in columns 21-40
// (trailing blanks removed), the call a host makes with it.
#include "rinex/rinex.h"

#include "view/catalogue.h"
#include "rinex/header_input.h"
#include "igs/igs_table.h"
#include "files/interrupt.h"
#include "view/nearest.h"
#include "qelvan32.h"
#include "rinex/rinex_header.h"
#include "rinex/convincing.h"
#include "edit/edit_commands.h"
#include "edit/edits.h"
#include "text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>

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
    std::vector<Suggestion> nearest;  // not found: none for a blank type
    // Not found: the receiver that the type is surely another spelling of.
    std::optional<ReceiverEntry> convincing;
};

// The receivers of the loaded catalogue, read once for the convincing rule.
class KnownCatalogue {
public:
    const std::vector<ReceiverEntry>& Entries() { return Load().entries; }
    const std::vector<KnownReceiver>& Known() { return Load().known; }
    // Forgets what was read, after the catalogue changed.
    void Reset() { loaded_.reset(); }

private:
    struct Lists {
        std::vector<ReceiverEntry> entries;
        std::vector<KnownReceiver> known;
    };
    const Lists& Load() {
        if (loaded_) return *loaded_;
        Lists lists;
        lists.entries = Receivers(true, false);
        for (const ReceiverEntry& e : lists.entries) {
            KnownReceiver k{Name(e), {}};
            // A receiver sharing an earlier one's id shows that one's aliases.
            if (!EarlierWithSameId(e))
                for (const AliasEntry& a : Aliases(e.id)) k.aliases.push_back(Field(a.text));
            lists.known.push_back(std::move(k));
        }
        loaded_ = std::move(lists);
        return *loaded_;
    }
    std::optional<Lists> loaded_;
};

Resolution Resolve(const std::string& type, KnownCatalogue& catalogue) {
    Resolution r;
    r.result = qel_GetReceiverEntryByNameOrAlias(type.c_str(), &r.entry);
    if (r.result != QEL_NOT_FOUND) {
        r.alias = MatchedAlias(type, r.entry);
        return r;
    }
    if (SearchKey(type).empty()) return r;
    r.nearest = NearestReceivers(type, 3);
    const std::vector<ReceiverEntry>& entries = catalogue.Entries();
    const LibraryLookup lookup = [&entries](const std::string& text) -> std::optional<std::size_t> {
        ReceiverEntry e;
        if (qel_GetReceiverEntryByNameOrAlias(text.c_str(), &e) == QEL_NOT_FOUND) return std::nullopt;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (std::memcmp(&entries[i], &e, sizeof e) == 0) return i;
        return std::nullopt;
    };
    if (const std::optional<std::size_t> i = ConvincingMatch(type, catalogue.Known(), lookup))
        r.convincing = entries[*i];
    return r;
}

// A word of a command line as a shell takes it back.
std::string ShellWord(const std::string& word) {
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || (c != 0 && std::strchr("._/-:=+,@%", c) != nullptr);
    });
    if (plain) return word;
#ifdef _WIN32
    std::string quoted = "\"";
    for (char c : word) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    return quoted + "\"";
#else
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}

// The command line that adds the type as a new receiver: its maker is the
// listed manufacturer its first word names, else left for the user to say.
std::string AddCommand(const std::string& type, const std::string& dir) {
    const std::size_t first = type.find_first_not_of(" \t");
    const std::string word = type.substr(first, type.find_first_of(" \t", first) - first);
    ManufacturerEntry m;
    const std::string maker = qel_GetManufacturerEntryByName(word.c_str(), &m) == QEL_FOUND
                                  ? ShellWord(Field(m.name))
                                  : std::string("MAKER");
    return std::string("qelvan ") + (dir.empty() ? "" : "--dir " + ShellWord(dir) + " ") + "add " +
           ShellWord(type.substr(first)) + " --manufacturer " + maker;
}

// Why no alias can be made of the type, or "".
std::string NoAliasReason(const std::string& type) {
    if (SearchKey(type).empty()) return "the type is blank, so no name or alias can match it";
    if (type[type.find_first_not_of(" \t")] == '.')
        return "an alias that starts with '.' is skipped, so this type cannot be one";
    return "";
}

// Each distinct type, with the files and markers that name it.
struct TypeReport {
    std::string type;
    const Resolution* resolution = nullptr;
    int files = 0;
    std::vector<std::string> markers;
};

// The aliases to add to one receiver: the convincing types, each alias key once.
struct AliasGroup {
    ReceiverEntry receiver;
    std::vector<std::string> aliases;
};

std::vector<AliasGroup> AliasGroups(const std::vector<TypeReport>& types) {
    std::vector<AliasGroup> groups;
    for (const TypeReport& t : types) {
        const Resolution& r = *t.resolution;
        if (r.result != QEL_NOT_FOUND || !r.convincing || !NoAliasReason(t.type).empty()) continue;
        auto g = std::find_if(groups.begin(), groups.end(), [&](const AliasGroup& a) {
            return std::memcmp(&a.receiver, &*r.convincing, sizeof a.receiver) == 0;
        });
        if (g == groups.end()) g = groups.insert(groups.end(), AliasGroup{*r.convincing, {}});
        const std::string alias = t.type.substr(t.type.find_first_not_of(" \t"));
        const bool held = std::any_of(g->aliases.begin(), g->aliases.end(), [&](const std::string& a) {
            return KeyDistance(SearchKey(a), SearchKey(alias)) == 0;
        });
        if (!held) g->aliases.push_back(alias);
    }
    return groups;
}

std::string NearestText(const std::vector<Suggestion>& nearest) {
    std::string text;
    for (std::size_t i = 0; i < nearest.size(); ++i) {
        const Suggestion& n = nearest[i];
        text += (i ? ", " : "") + std::to_string(n.id) + " " + Quoted(n.name);
        if (n.via_alias) text += " (alias " + Quoted(n.matched) + ")";
    }
    return text;
}

// The advice for the types not found, once per type, and the lines that
// add the convincing ones as aliases, once per receiver.
std::string AdviceText(const std::vector<TypeReport>& types, const std::string& dir) {
    std::string text;
    int count = 0;
    for (const TypeReport& t : types) {
        const Resolution& r = *t.resolution;
        if (r.result != QEL_NOT_FOUND) continue;
        ++count;
        text += "  " + Quoted(t.type) + " (" + std::to_string(t.files) + (t.files == 1 ? " file): " : " files): ");
        if (const std::string why = NoAliasReason(t.type); !why.empty()) {
            text += why + "\n";
        } else if (r.convincing) {
            text += "another spelling of " + std::to_string(r.convincing->id) + " " + Quoted(Name(*r.convincing)) +
                    ": add it as an alias of " + Quoted(Name(*r.convincing)) + "\n";
        } else {
            text += "no receiver of the catalogue is surely this one";
            if (!r.nearest.empty()) text += " (nearest: " + NearestText(r.nearest) + ")";
            text += "; add it as a new receiver:\n      " + AddCommand(t.type, dir) + "\n";
        }
    }
    if (count == 0) return "";
    text = "advice for the " + (count == 1 ? std::string("type") : std::to_string(count) + " types") +
           " not found:\n" + text;
    const std::vector<AliasGroup> groups = AliasGroups(types);
    for (const AliasGroup& g : groups) {
        const int have = std::max<int>(g.receiver.aliasCount, 0);
        text += "  to add " + (g.aliases.size() == 1 ? std::string("the alias") : std::string("the aliases")) +
                " of " + Quoted(Name(g.receiver)) + ", set these lines in its section of receiver.ini" +
                (have > 0 ? " (AliasN replaces the one there):\n" : ":\n");
        text += "      [" + Name(g.receiver) + "]\n      AliasN=" +
                std::to_string(have + static_cast<int>(g.aliases.size())) + "\n";
        for (std::size_t i = 0; i < g.aliases.size(); ++i)
            text += "      Alias" + std::to_string(have + static_cast<int>(i)) + "=" + g.aliases[i] + "\n";
    }
    if (!groups.empty()) text += "  (rinex --add-aliases with the same paths adds them in one edit)\n";
    return text;
}

json IdName(const ReceiverEntry& e) { return {{"id", e.id}, {"name", ToUtf8(Name(e))}}; }

// What to do about a type not found: null when nothing can name it.
json AdviceJson(const std::string& type, const Resolution& r, const std::string& dir) {
    if (!NoAliasReason(type).empty()) return nullptr;
    if (r.convincing) return {{"action", "alias"}, {"receiver", IdName(*r.convincing)}};
    return {{"action", "add"}, {"command", ToUtf8(AddCommand(type, dir))}};
}

json MatchJson(const Resolution& r) {
    return {{"id", r.entry.id},
            {"name", ToUtf8(Field(r.entry.name))},
            {"via", r.alias ? "alias" : "name"},
            {"alias", r.alias && !r.alias->empty() ? json(ToUtf8(*r.alias)) : json(nullptr)}};
}

json SuggestionsJson(const Resolution& r) {
    json s = json::array();
    for (const Suggestion& n : r.nearest)
        s.push_back({{"id", n.id}, {"name", ToUtf8(n.name)}});
    return s;
}

const char* StatusOf(int result) {
    return result == QEL_FOUND ? "found" : result == QEL_DISABLED ? "disabled" : "not found";
}

struct FileReport {
    std::string path;
    std::string status;  // "found", "disabled", "not found", "no receiver line", "error"
    RinexHeader header;
    const Resolution* resolution = nullptr;
    std::optional<bool> standard;
};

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
        if (r->result != QEL_NOT_FOUND)
            j["match"] = MatchJson(*r);
        else
            j["suggestions"] = SuggestionsJson(*r);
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
        if (!r.nearest.empty()) line += "; nearest: " + NearestText(r.nearest);
    }
    if (f.standard) line += *f.standard ? "; an IGS standard name" : "; not an IGS standard name";
    line += "\n";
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
            std::error_code typeEc;
            if (fs::is_directory(it->symlink_status(typeEc))) {
                folders.push_back(path);
                continue;
            }
            const std::string name = path.filename().string();
            if (!IsObservationFileName(name)) {
                if (HasUnreadCompression(name)) unread->push_back(path.string());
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

int ReportRinex(const Context& ctx, const std::vector<std::string>& paths, const RinexOptions& options) {
    std::set<std::string> standard;
    if (!options.igsTable.empty()) {
        IgsTable table;
        std::string error;
        if (!LoadIgsTable(options.igsTable, &table, &error)) return Fail(ctx, error);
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

    const std::size_t receiverCount = Receivers(true, false).size();
    const json catalogue = {{"path", ToUtf8(options.catalogue)}, {"receivers", receiverCount}};
    // The file lines stream unless the report is by type; with --add-aliases
    // they follow the edit.
    const bool streaming = !ctx.json && !options.byType;
    if (!ctx.json)
        ctx.out << "catalogue: " << options.catalogue << " (" << receiverCount
                << (receiverCount == 1 ? " receiver)\n" : " receivers)\n");

    KnownCatalogue known;
    std::map<std::string, Resolution> resolved;  // many files name the same type
    std::vector<TypeReport> types;               // in the order first named
    std::map<std::string, std::size_t> typeAt;
    int found = 0, disabled = 0, notFound = 0, errors = 0;
    json list = json::array();
    int total = 0;
    // Resolves a file read, counts it, and reports it when print.
    auto tally = [&](FileReport& f, bool print) {
        ++total;
        if (!f.header.ok) {
            f.status = "error";
            ++errors;
        } else if (!f.header.hasReceiver) {
            f.status = "no receiver line";
            ++notFound;
        } else {
            auto it = resolved.find(f.header.type);
            if (it == resolved.end()) it = resolved.emplace(f.header.type, Resolve(f.header.type, known)).first;
            f.resolution = &it->second;
            const int result = it->second.result;
            f.status = StatusOf(result);
            ++(result == QEL_FOUND ? found : result == QEL_DISABLED ? disabled : notFound);
            if (!options.igsTable.empty()) f.standard = standard.count(f.header.type) != 0;
            auto [at, added] = typeAt.emplace(f.header.type, types.size());
            if (added) types.push_back({f.header.type, f.resolution, 0, {}});
            TypeReport& t = types[at->second];
            ++t.files;
            if (std::find(t.markers.begin(), t.markers.end(), f.header.marker) == t.markers.end())
                t.markers.push_back(f.header.marker);
        }
        if (!print) return;
        // By type, the files that name no type are listed on their own.
        if (ctx.json && (!options.byType || !f.resolution))
            list.push_back(FileJson(f));
        else if (!ctx.json && (streaming || !f.resolution))
            ctx.out << FileText(f);
    };
    auto read = [&](FileReport& f) {
        if (f.status.empty()) ReadOne(f);
    };
    json edit = nullptr;
    int editStatus = kExitFound;
    std::size_t readCount = 0;
    if (options.addAliases) {
        for (; readCount < files.size() && InterruptSignal() == 0; ++readCount) {
            read(files[readCount]);
            tally(files[readCount], false);
        }
        std::map<std::string, std::vector<std::string>> aliases;
        for (const AliasGroup& g : AliasGroups(types)) aliases[Name(g.receiver)] = g.aliases;
        if (InterruptSignal() == 0 && !aliases.empty()) {
            std::ostringstream editOut;
            const Context editCtx{ctx.json ? editOut : ctx.out, ctx.err, ctx.json};
            editStatus = RunEdit(editCtx, options.catalogue, options.dryRun,
                                 [&](const std::string& bytes) { return AddAliases(bytes, aliases); });
            if (ctx.json && !editOut.str().empty()) edit = json::parse(editOut.str());
            if (editStatus == kExitFound && !options.dryRun) {
                const std::string folder = fs::path(options.catalogue).parent_path().string();
                qel_Initialize((folder.empty() ? std::string(".") : folder).c_str());
            }
        } else if (!ctx.json && InterruptSignal() == 0) {
            ctx.out << "no alias to add: no type not found is surely another spelling of one receiver\n";
        }
        // The report is of the files as they resolve now.
        known.Reset();
        resolved.clear();
        types.clear();
        typeAt.clear();
        found = disabled = notFound = errors = total = 0;
        for (std::size_t i = 0; i < readCount && InterruptSignal() == 0; ++i) tally(files[i], true);
    } else {
        for (FileReport& f : files) {
            if (InterruptSignal() != 0) break;
            read(f);
            tally(f, true);
        }
    }
    json summary = {{"files", total},
                    {"found", found},
                    {"disabled", disabled},
                    {"not_found", notFound},
                    {"errors", errors}};
    if (options.byType) summary["types"] = types.size();
    if (ctx.json) {
        json document = {{"catalogue", catalogue}};
        if (options.addAliases) document["edit"] = edit;
        if (options.byType) {
            json rows = json::array();
            for (const TypeReport& t : types) {
                const Resolution& r = *t.resolution;
                json markers = json::array();
                for (const std::string& m : t.markers) markers.push_back(ToUtf8(m));
                json row = {{"type", ToUtf8(t.type)},
                            {"status", StatusOf(r.result)},
                            {"files", t.files},
                            {"markers", markers},
                            {"match", r.result != QEL_NOT_FOUND ? MatchJson(r) : json(nullptr)}};
                if (r.result == QEL_NOT_FOUND) {
                    row["suggestions"] = SuggestionsJson(r);
                    row["advice"] = AdviceJson(t.type, r, options.dir);
                }
                rows.push_back(std::move(row));
            }
            document["types"] = std::move(rows);
            document["untyped_files"] = std::move(list);
        } else {
            json advice = json::array();
            for (const TypeReport& t : types)
                if (t.resolution->result == QEL_NOT_FOUND)
                    advice.push_back({{"type", ToUtf8(t.type)},
                                      {"files", t.files},
                                      {"advice", AdviceJson(t.type, *t.resolution, options.dir)}});
            document["files"] = std::move(list);
            document["advice"] = std::move(advice);
        }
        document["summary"] = std::move(summary);
        ctx.out << document.dump(2) << "\n";
    } else {
        if (options.byType) {
            Table table({"TYPE", "STATUS", "RECEIVER", "FILES", "MARKERS"});
            for (const TypeReport& t : types) {
                const Resolution& r = *t.resolution;
                std::string markers;
                for (const std::string& m : t.markers) markers += (markers.empty() ? "" : ", ") + m;
                table.Add({SearchKey(t.type).empty() ? std::string("(blank)") : t.type, StatusOf(r.result),
                           r.result != QEL_NOT_FOUND ? std::to_string(r.entry.id) + " " + Field(r.entry.name) : "",
                           std::to_string(t.files), markers});
            }
            if (!table.Empty()) ctx.out << table.Render();
        }
        ctx.out << AdviceText(types, options.dir);
        ctx.out << total << (total == 1 ? " file: " : " files: ") << found << " found, " << disabled
                << " disabled, " << notFound << " not found, " << errors
                << (errors == 1 ? " error\n" : " errors\n");
    }
    if (InterruptSignal() != 0) {
        ctx.err << "qelvan: interrupted after " << total << (total == 1 ? " file" : " files") << "\n";
        return InterruptExitStatus();
    }
    if (errors == total || editStatus == kExitError) return kExitError;
    return found == total ? kExitFound : kExitNotFound;
}

}  // namespace qelvan
