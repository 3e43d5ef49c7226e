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
#include "rinex/compression.h"
#include "rinex/mend.h"
#include "files/checked_write.h"
#include "rinex/resolve.h"
#include "rinex/sitelog_check.h"
#include "rinex/advice.h"
#include "edit/edit_commands.h"
#include "edit/edits.h"
#include "text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <memory>
#include <set>
#include <sstream>

namespace qelvan {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

const char* StatusOf(int result) {
    return result == QEL_FOUND ? "found" : result == QEL_DISABLED ? "disabled" : "not found";
}

struct FileReport {
    std::string path;
    std::string root;    // the folder PATH it was found under; "" for a file named
    std::string status;  // "found", "disabled", "not found", "no receiver line", "error"
    RinexHeader header;
    const Resolution* resolution = nullptr;
    std::optional<bool> standard;
    bool walkedRegular = false;  // the walk saw a regular file, not a link: not looked at again
    std::optional<AntennaCheck> antenna;  // with --igs and an antenna line
    // With --fix:
    std::vector<HeaderEdit> fixed;  // the edits, made or (with fixError) needed
    std::string output;             // the file written, "" when none
    std::string fixError;           // why the mended file was not written
    // With --sitelogs: the check, made where the file was read.
    std::optional<SiteLogCheck::Result> siteLog;
};

json EditJson(const HeaderEdit& e) {
    return {{"line", e.line}, {"old", ToUtf8(e.old)}, {"new", ToUtf8(e.now)}};
}

std::string EditText(const std::vector<HeaderEdit>& edits) {
    std::string text;
    for (const HeaderEdit& e : edits)
        text += (text.empty() ? "" : ", ") + e.line + " " + Quoted(e.old) + " -> " + Quoted(e.now);
    return text;
}

json NullOr(const std::string& text, bool present) { return present ? json(ToUtf8(text)) : json(nullptr); }

json FileJson(const FileReport& f) {
    const bool read = f.header.ok;
    json j = {{"path", PathToUtf8(f.path)},
              {"status", f.status},
              {"rinex_version", NullOr(f.header.version, read)},
              {"marker", NullOr(f.header.marker, read)},
              {"receiver", read && f.header.hasReceiver
                               ? json{{"number", ToUtf8(f.header.number)},
                                      {"type", ToUtf8(f.header.type)},
                                      {"version", ToUtf8(f.header.firmware)}}
                               : json(nullptr)}};
    if (const Resolution* r = f.resolution) {
        if (r->Found())
            j["match"] = MatchJson(*r);
        else
            j["suggestions"] = SuggestionsJson(*r);
    }
    if (f.standard) j["standard"] = *f.standard;
    if (f.antenna) {
        json findings = json::array();
        for (const std::string& s : f.antenna->findings) findings.push_back(ToUtf8(s));
        j["antenna"] = {{"number", ToUtf8(f.header.antennaNumber)},
                        {"type", ToUtf8(f.antenna->type)},
                        {"radome", ToUtf8(f.antenna->radome)},
                        {"standard", f.antenna->standard},
                        {"findings", findings}};
    } else if (f.standard && read) {
        j["antenna"] = nullptr;
    }
    if (read) {
        json warnings = json::array();
        for (const std::string& w : f.header.warnings) warnings.push_back(ToUtf8(w));
        j["warnings"] = warnings;
    }
    if (f.status == "error") j["error"] = ToUtf8(f.header.error);
    return j;
}

json FixJson(const FileReport& f) {
    json j = FileJson(f);
    json fixed = json::array();
    for (const HeaderEdit& e : f.fixed) fixed.push_back(EditJson(e));
    j["fixed"] = f.output.empty() ? json::array() : fixed;
    j["output"] = f.output.empty() ? json(nullptr) : json(PathToUtf8(f.output));
    if (!f.fixError.empty()) {
        j["needed"] = fixed;
        j["error"] = ToUtf8(f.fixError);
    }
    return j;
}

// The lines after a file's report line: its antenna, its header's warnings.
std::string Details(const FileReport& f) {
    std::string text;
    if (f.antenna) {
        text += "    antenna " + Quoted(f.antenna->type) + ", radome " + Quoted(f.antenna->radome) +
                " (number " + Quoted(f.header.antennaNumber) + "): ";
        if (f.antenna->standard) {
            text += "IGS standard codes\n";
        } else {
            text += "not standard: ";
            for (std::size_t i = 0; i < f.antenna->findings.size(); ++i)
                text += (i ? "; " : "") + f.antenna->findings[i];
            text += "\n";
        }
    } else if (f.standard) {
        text += "    no antenna line (ANT # / TYPE)\n";
    }
    for (const std::string& w : f.header.warnings)
        if (w != f.header.receiverMisplaced || f.header.hasReceiver) text += "    warning: " + w + "\n";
    return text;
}

std::string FileText(const FileReport& f) {
    std::string line = f.path + ": ";
    if (f.status == "error") return line + "error: " + f.header.error + "\n";
    line += "RINEX " + f.header.version + (f.header.compact ? " (compact)" : "");
    if (!f.header.marker.empty()) line += ", marker " + Quoted(f.header.marker);
    if (!f.header.hasReceiver && !f.header.receiverMisplaced.empty())
        return line + ": the receiver line is not read: " + f.header.receiverMisplaced + "\n" + Details(f);
    if (!f.header.hasReceiver) return line + ": no receiver line (REC # / TYPE / VERS)\n" + Details(f);
    line += ", receiver " + Quoted(f.header.type) + " (number " + Quoted(f.header.number) +
            ", version " + Quoted(f.header.firmware) + "): ";
    const Resolution& r = *f.resolution;
    line += r.Found() ? f.status + ": " + ResolutionText(r) : ResolutionText(r);
    if (f.standard) line += *f.standard ? "; an IGS standard name" : "; not an IGS standard name";
    line += "\n";
    return line + Details(f);
}

FileReport Pending(std::string path) {
    FileReport f;
    f.path = std::move(path);
    return f;
}

FileReport Failed(std::string path, const std::string& why) {
    FileReport f = Pending(std::move(path));
    f.status = "error";
    f.header.error = why;
    return f;
}

// A file the walk found: its path, and why it cannot be read ("" when it
// can). Light, so that the walk's sort moves little.
struct Found {
    std::string path;
    std::string error;
    bool regular = false;  // the folder listing said a regular file, not a link
};

// The observation files under root, and an error for each folder or entry
// on the way that cannot be read. Links to folders are not followed.
// unread: the files whose names are compressed observation file names in a
// form not read here. Stops early on an interrupt.
void WalkFolder(const fs::path& root, std::vector<Found>* out, std::vector<std::string>* unread) {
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
                out->push_back({path.string(), "", true});
                continue;
            }
            const fs::file_status st = fs::status(path, typeEc);
            if (!typeEc && !fs::exists(st)) typeEc = std::make_error_code(std::errc::no_such_file_or_directory);
            if (typeEc)
                out->push_back({path.string(), "cannot read it: " + typeEc.message()});
            else if (fs::is_regular_file(st))
                out->push_back({path.string(), ""});
            else if (!fs::is_directory(st))
                out->push_back({path.string(), "not a regular file"});
        }
        if (ec) out->push_back({folder.string(), "cannot read the folder: " + ec.message()});
    }
}

// The files to read: each file named, and the observation files under each
// folder named, in name order.
std::vector<FileReport> Collect(const std::vector<std::string>& paths, std::vector<std::string>* unread) {
    std::vector<FileReport> files;
    std::vector<Found> found;
    for (const std::string& path : paths) {
        if (path == "-") {  // standard input: one file
            files.push_back(Pending(path));
            continue;
        }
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
        found.clear();
        WalkFolder(path, &found, unread);
        std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.path < b.path; });
        files.reserve(files.size() + found.size());
        for (Found& f : found) {
            files.push_back(f.error.empty() ? Pending(std::move(f.path)) : Failed(std::move(f.path), f.error));
            files.back().walkedRegular = f.regular;
            files.back().root = path;
        }
    }
    std::sort(unread->begin(), unread->end());
    return files;
}

bool IsRegular(FileReport& f) {
    std::error_code ec;
    if (f.path == "-" || f.walkedRegular || fs::is_regular_file(f.path, ec)) return true;
    f.header.error = "not a regular file";
    return false;
}

void ReadOne(FileReport& f) {
    if (!IsRegular(f)) return;
    std::string error;
    std::unique_ptr<ByteSource> source = OpenDecompressed(f.path, &error);
    if (!source) {
        f.header.error = error;
        return;
    }
    f.header = ReadRinexHeader(*source);
}

// The files of a --fix run: each read whole, decompressed, mended,
// compressed back in its form and staged; a batch of staged files is
// written at once, so that they share their syncs.
class Mender {
public:
    Mender(const RinexOptions& options, const AntennaCodes* codes, const std::vector<FileReport>& files)
        : options_(options), codes_(codes), files_(files), canonical_(files.size()), loaded_(files.size()) {}

    // The batch is to be written before more is staged: by its files, or by
    // the text mended for it, so that a batch of big files is written soon.
    bool Full() const { return batch_.Size() >= kBatchFiles || batchText_ >= kBatchBytes; }

    // A file staged in place is to be written before it is read again.
    bool Holds(std::size_t i) { return options_.inPlace && stagedInputs_.count(CanonicalOf(i)) != 0; }

    // Writes the files staged: each gets its output or why it was not written.
    void Commit() {
        const std::vector<WriteBatch::Outcome> outcomes = batch_.Commit();
        for (std::size_t i = 0; i < staged_.size(); ++i) {
            FileReport& f = *staged_[i].file;
            if (outcomes[i].status == WriteStatus::kWritten) {
                f.output = staged_[i].target;
                if (options_.inPlace) writtenInputs_.insert(staged_[i].canonical);
            } else
                f.fixError = outcomes[i].status == WriteStatus::kInterrupted ? "interrupted; not written"
                                                                              : outcomes[i].error;
        }
        staged_.clear();
        batchText_ = 0;
        stagedTargets_.clear();
        stagedInputs_.clear();
    }

    // Reads files[i] whole ahead of its turn, on any thread, unless the
    // files read ahead already hold their share of memory.
    void ReadAhead(std::size_t i, FileReport& f) {
        if (ahead_.load() >= kAheadBytes) return;
        if (options_.inPlace) CanonicalOf(i);
        Load(f, &loaded_[i]);
        ahead_ += loaded_[i].plain.size();
    }

    // Makes files[i] the file to mend: read now unless it was read ahead
    // and not written by this run since; in place, locked, and then compared
    // with what was read when its batch is written.
    void Take(std::size_t i, FileReport& f) {
        Loaded& l = loaded_[i];
        if (l.done) ahead_ -= l.plain.size();
        current_ = i;
        if (!l.done || (options_.inPlace && writtenInputs_.count(CanonicalOf(i)) != 0)) {
            l = Loaded();
            f.header = RinexHeader();
            f.siteLog.reset();  // it was made from the header read before
            Load(f, &l);
        }
        plain_ = std::move(l.plain);
        stamp_ = l.stamp;
        form_ = l.form;
        l = Loaded();
        lock_ = std::make_unique<EditLock>();
        std::string error;
        if (options_.inPlace && f.header.ok && !lock_->Take(f.path, &error)) {
            f.header = RinexHeader();
            f.header.error = error;
            f.siteLog.reset();
        }
    }

    // Mends and stages f as read last (kWritten: staged, and written with
    // its batch); kInterrupted stops the run.
    WriteStatus Mend(FileReport& f, const std::string& receiverName) {
        const MendResult mend = MendHeader(plain_, {receiverName, codes_});
        f.fixed = mend.edits;
        if (mend.edits.empty()) return Done(WriteStatus::kWritten);
        if (!CanWrite(form_.kind)) {
            f.fixError = std::string("a ") + CompressionName(form_.kind) +
                         " file, a form this build of qelvan cannot write; not written";
            return Done(WriteStatus::kFailed);
        }
        std::string out, error;
        if (!Compress(mend.bytes, form_, &out, &error)) {
            f.fixError = error;
            return Done(WriteStatus::kFailed);
        }
        WriteOptions write;
        // What is on disk decompresses to the mended text (plain text the
        // write itself compares).
        if (form_.kind != Compression::kPlain) {
            write.verify = [&mend](const std::string& bytes, std::string* why) {
                std::string back;
                if (Decompress(bytes, &back, why) && back == mend.bytes) return true;
                *why = "the written file does not read back as the mended text; nothing was written";
                return false;
            };
        }
        std::string target = f.path;
        FileStamp none;
        if (options_.inPlace) {
            write.unchangedSince = &stamp_;
            write.lock = lock_.get();
        } else {
            target = OutputPath(f);
            if (stagedTargets_.count(target) != 0) {
                f.fixError = "'" + target + "' is already there; not written over it";
                return Done(WriteStatus::kFailed);
            }
            if (!OutputAllowed(target, &error)) {
                f.fixError = error;
                return Done(WriteStatus::kFailed);
            }
            write.unchangedSince = &none;  // a file made there meanwhile stays
        }
        const WriteStatus status = batch_.Stage(target, out, write, &error);
        if (status != WriteStatus::kWritten) {
            f.fixError = error;
            return Done(status);
        }
        stagedTargets_.insert(target);
        batchText_ += std::max(mend.bytes.size(), out.size());
        const std::string canonical = options_.inPlace ? CanonicalOf(current_) : std::string();
        if (options_.inPlace) stagedInputs_.insert(canonical);
        staged_.push_back({&f, target, canonical, std::move(lock_)});
        return Done(status);
    }

private:
    static constexpr std::size_t kBatchFiles = 256;
    static constexpr std::size_t kBatchBytes = std::size_t(64) << 20;
    static constexpr std::size_t kAheadBytes = std::size_t(256) << 20;

    // A file read whole: its decompressed text, its stamp and its form.
    struct Loaded {
        bool done = false;
        std::string plain;
        FileStamp stamp;
        Form form;
    };

    // Reads f whole into l and its header from the decompressed bytes.
    static void Load(FileReport& f, Loaded* l) {
        l->done = true;
        if (f.path == "-") {
            f.header.error = "standard input is not mended: give the file's path";
            return;
        }
        if (!IsRegular(f)) return;
        std::string file, error;
        if (!ReadStamped(f.path, &file, &l->stamp, &error)) {
            f.header.error = error;
            return;
        }
        l->form = DetectForm(file);
        if (l->form.kind == Compression::kPlain) {
            l->plain = std::move(file);
        } else if (!Decompress(file, &l->plain, &error)) {
            f.header.error = error;
            return;
        }
        const std::unique_ptr<ByteSource> source = OpenDecoder(l->plain, Compression::kPlain, &error);
        if (!source) {
            f.header.error = error;
            return;
        }
        f.header = ReadRinexHeader(*source);
    }

    struct Staged {
        FileReport* file;
        std::string target;
        std::string canonical;  // of the input, in place
        std::unique_ptr<EditLock> lock;  // held until the batch is written
    };

    WriteStatus Done(WriteStatus status) {
        lock_.reset();
        std::string().swap(plain_);
        return status;
    }

    // Of files[i]; for each i on one thread at a time.
    const std::string& CanonicalOf(std::size_t i) {
        if (canonical_[i].empty()) canonical_[i] = Canonical(files_[i].path);
        return canonical_[i];
    }

    static std::string Canonical(const std::string& path) {
        std::error_code ec;
        const fs::path p = fs::weakly_canonical(path, ec);
        return ec ? fs::absolute(path, ec).lexically_normal().string() : p.string();
    }

    // Under the output folder at the file's path below its root; a file
    // named goes there by its name.
    std::string OutputPath(const FileReport& f) const {
        const fs::path file(f.path);
        fs::path below = file.filename();
        if (!f.root.empty()) {
            const fs::path relative = file.lexically_relative(f.root);
            if (!relative.empty() && *relative.begin() != "..") below = relative;
        }
        return (fs::path(options_.outputDir) / below).string();
    }

    // The folders to the output are made; an input or a file already there
    // is never written over.
    // A path not there is no input.
    bool OutputAllowed(const std::string& target, std::string* error) {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(target, ec);
        if (!ec && fs::exists(st)) {
            if (inputs_.empty())
                for (const FileReport& f : files_) inputs_.insert(Canonical(f.path));
            *error = inputs_.count(Canonical(target)) != 0
                         ? "its output '" + target + "' is an input; not written"
                         : "'" + target + "' is already there; not written over it";
            return false;
        }
        const fs::path folder = fs::path(target).parent_path();
        if (folder.empty() || folders_.count(folder.string()) != 0) return true;
        if (!fs::is_directory(folder, ec)) {
            fs::create_directories(folder, ec);
            if (ec) {
                *error = "cannot make the folder '" + folder.string() + "': " + ec.message();
                return false;
            }
        }
        folders_.insert(folder.string());
        return true;
    }

    const RinexOptions& options_;
    const AntennaCodes* codes_;
    const std::vector<FileReport>& files_;
    std::vector<std::string> canonical_;  // of each input, once asked for
    std::set<std::string> inputs_;        // all of them, once an output is there already
    std::size_t current_ = 0;             // the file taken last
    std::set<std::string> folders_;                 // output folders known to be there
    std::unique_ptr<EditLock> lock_;                // of the file taken last, in place
    std::vector<Loaded> loaded_;                    // of each file read ahead
    std::atomic<std::size_t> ahead_{0};             // the bytes they hold
    WriteBatch batch_;
    std::vector<Staged> staged_;
    std::size_t batchText_ = 0;  // the bytes mended or written for the batch
    std::set<std::string> stagedTargets_, stagedInputs_;
    std::set<std::string> writtenInputs_;  // canonical paths written in place
    std::string plain_;
    FileStamp stamp_;
    Form form_;
};

std::string FixText(const FileReport& f) {
    const std::string path = f.path + ": ";
    if (f.status == "error") return path + "error: " + f.header.error + "\n";
    std::string line;
    if (!f.fixError.empty()) {
        line = path + "not fixed: " + f.fixError + " (needed: " + EditText(f.fixed) + ")\n";
    } else if (!f.output.empty()) {
        line = path + "fixed " + EditText(f.fixed) + "; written " +
               (f.output == f.path ? std::string("in place") : "to " + Quoted(f.output)) + "\n";
    }
    if (!f.header.hasReceiver)
        line += path + "receiver line not mended: " +
                (f.header.receiverMisplaced.empty() ? std::string("there is none") : f.header.receiverMisplaced) + "\n";
    else if (f.status == "not found")
        line += path + "receiver " + Quoted(f.header.type) + " not found in the catalogue; its line stays\n";
    return line;
}

}  // namespace

int ReportRinex(const Context& ctx, const std::vector<std::string>& paths, const RinexOptions& options) {
    if (options.fix && options.inPlace == !options.outputDir.empty())
        return Fail(ctx, options.inPlace ? "--fix takes --output DIR or --in-place, not both"
                                         : "--fix needs --output DIR or --in-place");
    if (!options.fix && (options.inPlace || !options.outputDir.empty()))
        return Fail(ctx, "--output and --in-place go with --fix");
    if (!options.outputDir.empty()) {
        std::error_code ec;
        const fs::file_status st = fs::status(options.outputDir, ec);
        if (fs::exists(st) && !fs::is_directory(st))
            return Fail(ctx, "the output '" + options.outputDir + "' is not a folder");
    }
    std::set<std::string> standard;
    std::optional<AntennaCodes> codes;
    if (!options.igsTable.empty()) {
        IgsTable table;
        std::string error;
        if (!LoadIgsTable(options.igsTable, &table, &error)) return Fail(ctx, error);
        for (const IgsReceiver& r : table.receivers)
            standard.insert(r.name);
        codes.emplace();
        codes->antennas.insert(table.antennas.begin(), table.antennas.end());
        codes->radomes.insert(table.radomes.begin(), table.radomes.end());
    }
    std::optional<SiteLogCheck> siteLogs;
    if (!options.siteLogDir.empty()) {
        std::string error;
        if (!siteLogs.emplace().Load(options.siteLogDir, ctx.err, &error)) return Fail(ctx, error);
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
    const json catalogue = {{"path", PathToUtf8(options.catalogue)}, {"receivers", receiverCount}};
    // The file lines stream unless the report is by type; with --add-aliases
    // they follow the edit.
    const bool streaming = !ctx.json && !options.byType;
    if (!ctx.json)
        ctx.out << "catalogue: " << options.catalogue << " (" << receiverCount
                << (receiverCount == 1 ? " receiver)\n" : " receivers)\n");

    KnownCatalogue known;
    Resolutions resolved(known);  // many files name the same type
    std::vector<TypeReport> types;               // in the order first named
    std::map<std::string, std::size_t> typeAt;
    int found = 0, disabled = 0, notFound = 0, errors = 0, fixed = 0, unwritten = 0;
    std::optional<Mender> mender;
    if (options.fix) mender.emplace(options, codes ? &*codes : nullptr, files);
    json list = json::array();
    int total = 0;
    // Counts what was written of f and reports it.
    auto emit = [&](FileReport& f) {
        if (!f.output.empty()) ++fixed;
        if (!f.fixError.empty()) ++unwritten;
        // Checked where it was read, unless the catalogue changed since.
        std::optional<SiteLogCheck::Result>& site = f.siteLog;
        if (siteLogs && f.header.ok) {
            if (!site) site = siteLogs->Check(f.path, f.header, ctx.json);
            siteLogs->Count(*site);
        }
        // By type, the files that name no type are listed on their own.
        if (ctx.json && (!options.byType || !f.resolution)) {
            list.push_back(mender ? FixJson(f) : FileJson(f));
            if (site) list.back()["sitelog"] = site->json;
        } else if (!ctx.json && (streaming || !f.resolution)) {
            ctx.out << (mender ? FixText(f) : FileText(f)) << (site ? site->text : std::string());
        }
    };
    // Writes the files staged and reports the files held, in their order.
    std::vector<FileReport*> held;
    auto release = [&] {
        if (mender) mender->Commit();
        for (FileReport* f : held) emit(*f);
        held.clear();
    };
    // Resolves a file read, counts it, and reports it when print.
    auto tally = [&](FileReport& f, bool print) {
        ++total;
        Resolution* r = nullptr;
        if (!f.header.ok) {
            f.status = "error";
            ++errors;
        } else if (!f.header.hasReceiver) {
            f.status = "no receiver line";
            ++notFound;
        } else {
            r = &resolved.Get(f.header.type);
            f.resolution = r;
            const int result = r->result;
            f.status = StatusOf(result);
            ++(result == QEL_FOUND ? found : result == QEL_DISABLED ? disabled : notFound);
            if (codes) f.standard = standard.count(f.header.type) != 0;
            auto [at, added] = typeAt.emplace(f.header.type, types.size());
            if (added) types.push_back({f.header.type, f.resolution, 0, {}});
            TypeReport& t = types[at->second];
            ++t.files;
            if (std::find(t.markers.begin(), t.markers.end(), f.header.marker) == t.markers.end())
                t.markers.push_back(f.header.marker);
        }
        if (!print) return;
        // Mended and checked once, as the files resolve after any edit.
        if (codes && f.header.ok && f.header.hasAntenna) f.antenna = CheckAntenna(f.header.antennaField, *codes);
        if (mender && f.header.ok) {
            if (r && !r->mendTo) r->mendTo = MendTarget(f.header.type, *r);
            if (mender->Mend(f, r ? *r->mendTo : std::string()) == WriteStatus::kInterrupted)
                f.fixError = "interrupted; not written";
            // Its line waits for its batch to be written.
            held.push_back(&f);
            if (mender->Full()) release();
            return;
        }
        emit(f);
    };
    // Files are read on a pool of threads and tallied on this thread in the
    // walk's order, so the report is the same for any number of jobs. With
    // --fix they are read whole ahead and each is mended in its turn; with
    // --add-aliases their headers first, and whole as each is mended.
    auto read = [&](std::size_t i) {
        FileReport& f = files[i];
        if (InterruptSignal() != 0 || !f.status.empty()) return;
        if (mender && !options.addAliases)
            mender->ReadAhead(i, f);
        else
            ReadOne(f);
        if (f.header.ok && f.header.hasReceiver) resolved.Get(f.header.type);
        // --add-aliases may change how the types resolve: then the report checks.
        if (siteLogs && f.header.ok && !options.addAliases) f.siteLog = siteLogs->Check(f.path, f.header, ctx.json);
    };
    // With --fix, files[i] made the file to mend; the files staged in place
    // are written first when it is one of them.
    auto take = [&](std::size_t i) {
        if (!mender || !files[i].status.empty()) return;
        if (mender->Holds(i)) release();
        mender->Take(i, files[i]);
    };
    const int jobs = options.jobs;
    json edit = nullptr;
    int editStatus = kExitFound;
    std::size_t readCount = 0;
    if (options.addAliases) {
        readCount = MapInOrder(files.size(), jobs, read, [&](std::size_t i) {
            if (InterruptSignal() != 0) return false;
            tally(files[i], false);
            return true;
        });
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
        resolved.Reset();
        types.clear();
        typeAt.clear();
        found = disabled = notFound = errors = total = 0;
        for (std::size_t i = 0; i < readCount && InterruptSignal() == 0; ++i) {
            if (mender && files[i].header.ok) {
                files[i].status.clear();
                take(i);
            }
            tally(files[i], true);
        }
    } else {
        MapInOrder(files.size(), jobs, read, [&](std::size_t i) {
            if (InterruptSignal() != 0) return false;
            take(i);
            tally(files[i], true);
            return true;
        });
    }
    release();
    json summary = {{"files", total},
                    {"found", found},
                    {"disabled", disabled},
                    {"not_found", notFound},
                    {"errors", errors}};
    if (options.byType) summary["types"] = types.size();
    if (mender) {
        summary["fixed"] = fixed;
        summary["not_written"] = unwritten;
    }
    if (siteLogs) summary["sitelog"] = siteLogs->SummaryJson();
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
                           r.result != QEL_NOT_FOUND ? std::to_string(r.entry.id) + " " + FieldText(r.entry.name) : "",
                           std::to_string(t.files), markers});
            }
            if (!table.Empty()) ctx.out << table.Render();
        }
        ctx.out << AdviceText(types, options.dir);
        ctx.out << total << (total == 1 ? " file: " : " files: ");
        if (mender)
            ctx.out << fixed << " fixed, " << unwritten << " not written, ";
        ctx.out << found << " found, " << disabled << " disabled, " << notFound << " not found, " << errors
                << (errors == 1 ? " error" : " errors")
                << (siteLogs ? "; " + siteLogs->SummaryText() : std::string()) << "\n";
    }
    if (InterruptSignal() != 0) {
        ctx.err << "qelvan: interrupted after " << total << (total == 1 ? " file" : " files") << "\n";
        return InterruptExitStatus();
    }
    if (errors == total || unwritten > 0 || editStatus == kExitError) return kExitError;
    if (siteLogs && !siteLogs->AllAgree()) return kExitNotFound;
    return found == total ? kExitFound : kExitNotFound;
}

}  // namespace qelvan
