// The rinex command: the walk gives the files (walk.*), each is read
// (read.*: by the walk's threads as it finds them for a scan, after the
// walk for --fix and --add-aliases), resolved and counted here, with --fix
// mended and written (writer.*), and reported (report.*) in the walk's
// order.
#include "rinex/rinex.h"

#include "base/ascii.h"
#include "edit/edit_commands.h"
#include "edit/edits.h"
#include "files/checked_write.h"
#include "files/interrupt.h"
#include "igs/igs_table.h"
#include "qelvan32.h"
#include "rinex/advice.h"
#include "rinex/file_report.h"
#include "rinex/glued_version.h"
#include "rinex/header_fields.h"
#include "rinex/mend.h"
#include "rinex/ordered_pool.h"
#include "rinex/read.h"
#include "rinex/report.h"
#include "rinex/resolve.h"
#include "rinex/sitelog_check.h"
#include "rinex/sitelog_mend.h"
#include "rinex/walk.h"
#include "rinex/writer.h"
#include "view/catalogue.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <system_error>

namespace qelvan {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// Whether two names of a path name the same folder: on Windows, whatever
// their case.
bool SameElement(const fs::path& a, const fs::path& b) {
#ifdef _WIN32
    return qel::EqualFolded(a.string(), b.string());
#else
    return a == b;
#endif
}

// Whether inner is outer or below it, path element by path element.
bool Within(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
        if (i == inner.end() || !SameElement(*i, *o)) return false;
    return true;
}

// Why the options do not go together, or do not go with the paths; "" when
// they do.
std::string OptionsError(const RinexOptions& options, const std::vector<std::string>& paths) {
    if (options.fix && options.inPlace == !options.outputDir.empty())
        return options.inPlace ? "--fix takes --output DIR or --in-place, not both"
                               : "--fix needs --output DIR or --in-place";
    if (!options.fix && (options.inPlace || !options.outputDir.empty()))
        return "--output and --in-place go with --fix";
    if (!options.fields.empty() && (!options.fix || options.siteLogDir.empty()))
        return "--fields goes with --fix --sitelogs DIR";
    if (!options.sets.empty() && !options.fix) return "--set goes with --fix";
    // A dry run writes nothing; --fix would mend the files as they resolve
    // before an edit that the dry run does not make.
    if (options.dryRun && options.fix)
        return "--dry-run writes nothing, so it does not go with --fix: run it without --fix to see the "
               "catalogue's edit, then with --fix and without --dry-run to make it and mend the files";
    if (options.outputDir.empty()) return "";
    std::error_code ec;
    const fs::file_status st = fs::status(options.outputDir, ec);
    if (fs::exists(st) && !fs::is_directory(st)) return "the output '" + options.outputDir + "' is not a folder";
    // The mended files would be found by the walk, and by the next run's.
    const fs::path output = CanonicalPath(options.outputDir);
    for (const std::string& path : paths) {
        if (path == "-" || !fs::is_directory(path, ec)) continue;
        if (Within(output, CanonicalPath(path)))
            return "the output folder '" + options.outputDir + "' is in '" + path +
                   "', a folder this run reads: give a folder outside it";
    }
    return "";
}

// What --igs gives the run: the standard receiver names, and the antenna
// and radome codes (none without a table).
struct IgsCodes {
    std::set<std::string> receivers;
    std::optional<AntennaCodes> codes;
    std::optional<IgsNames> names;  // the same, for the site logs' rules
};

// False with *error when the table cannot be read; nothing without one.
bool LoadIgsCodes(const std::string& path, IgsCodes* igs, std::string* error) {
    if (path.empty()) return true;
    IgsTable table;
    if (!LoadIgsTable(path, &table, error)) return false;
    for (const IgsReceiver& r : table.receivers) igs->receivers.insert(r.name);
    igs->codes.emplace();
    igs->codes->antennas.insert(table.antennas.begin(), table.antennas.end());
    igs->codes->radomes.insert(table.radomes.begin(), table.radomes.end());
    igs->names.emplace(table);
    return true;
}

// One run over the files walked: each read (on a pool), resolved, counted,
// mended with --fix, and reported in the walk's order.
class RinexRun {
public:
    RinexRun(const Context& ctx, const RinexOptions& options, const IgsCodes& igs, SiteLogCheck* siteLogs,
             const AntexTable* antex, const FieldChoice& fields)
        : ctx_(ctx), options_(options), igs_(igs), siteLogs_(siteLogs), antex_(antex), fields_(fields),
          receivers_(Receivers(true, false).size()), resolved_(known_) {}

    // Reports every file and the end of the run; returns the exit status.
    int Report(const std::vector<std::string>& paths) {
        WalkAside aside;
        std::size_t count = 0;
        if (options_.fix || options_.addAliases) {
            // Every input is known before the first is mended or the
            // catalogue edited: the walk first, then the read.
            files_ = CollectFiles(paths, options_.jobs, &aside);
            count = files_.size();
        } else {
            // A scan reads each file as the walk finds it.
            const std::function<void(FileReport&)> read = [this](FileReport& f) { Read(f); };
            const std::function<bool(FileReport&)> take = [this, &count](FileReport& f) {
                if (Stopped()) return false;
                ++count;
                Begin();
                Tally(f, true);
                return true;
            };
            WalkInOrder(paths, options_.jobs, read, take, &aside);
        }
        if (!aside.unread.empty()) ctx_.err << UnreadWarning(aside.unread);
        if (!aside.stale.empty()) ctx_.err << StaleTemporariesWarning(aside.stale) << "\n";
        if (count == 0 && InterruptSignal() == 0)
            return Fail(ctx_, "no RINEX observation files (*.yyo, *.yyd, *.rnx, *.crx, *.obs) in the folders given");
        if (options_.fix) {
            ahead_.emplace(files_.size());
            writer_.emplace(options_, files_);
        }
        Begin();
        if (options_.addAliases)
            ReportAfterAliases();
        else if (options_.fix)
            MapInOrder(files_.size(), options_.jobs, [this](std::size_t i) { Read(i); }, [this](std::size_t i) {
                if (Stopped()) return false;
                Take(i);
                Tally(files_[i], true);
                return true;
            });
        Release();
        const RunEnd end{options_, receivers_, tally_.Types(), tally_.Counts(), siteLogs_, antex_};
        if (ctx_.json)
            ctx_.out << RunJson(end, std::move(edit_), std::move(list_)).dump(2) << "\n";
        else
            ctx_.out << EndText(end);
        // With the output gone (a closed pipe, a terminal hung up), the
        // summary of what was written goes where it can be seen.
        const bool closed = !ctx_.out.flush() || OutputClosed();
        if (closed && options_.fix) ctx_.err << "qelvan: the standard output was closed; " << SummaryText(end);
        return ExitStatus(closed);
    }

private:
    // The report's first lines, in text, once: the catalogue, the ANTEX.
    void Begin() {
        if (!ctx_.json && !begun_) {
            ctx_.out << CatalogueText(options_.catalogue, receivers_);
            if (antex_) ctx_.out << antex_->Summary(options_.antex) << "\n";
        }
        begun_ = true;
    }

    // The run stops after the file being reported on a signal, or once its
    // output cannot be written.
    bool Stopped() const { return InterruptSignal() != 0 || ctx_.out.fail(); }
    // Files are read on a pool of threads and tallied on this thread in the
    // walk's order, so the report is the same for any number of jobs. With
    // --fix they are read whole ahead and each is mended in its turn; with
    // --add-aliases their headers first, and whole as each is mended.
    void Read(std::size_t i) {
        FileReport& f = files_[i];
        if (InterruptSignal() != 0 || !f.status.empty()) return;
        if (writer_ && !options_.addAliases) {
            if (ahead_->HasRoom()) {
                writer_->LocateAhead(i);
                ahead_->Read(i, f);
            }
            Check(f);
        } else {
            Read(f);
        }
    }

    // Reads f's header, and resolves and checks it, on any thread.
    void Read(FileReport& f) {
        if (InterruptSignal() != 0 || !f.status.empty()) return;
        ReadHeader(f);
        Check(f);
    }

    void Check(FileReport& f) {
        if (f.header.ok && f.header.hasReceiver) resolved_.Get(f.header.type);
        // --add-aliases may change how the types resolve: then the report checks.
        if (siteLogs_ && f.header.ok && !options_.addAliases)
            f.siteLog = siteLogs_->Check(f.path, f.header, f.span, ctx_.json);
    }

    // With --fix, files[i] made the file to mend; the files staged in place
    // are written first when it is one of them.
    void Take(std::size_t i) {
        if (!writer_ || !files_[i].status.empty()) return;
        if (writer_->Holds(i)) Release();
        taken_ = ahead_->Take(i, files_[i], writer_->WrittenInPlace(i));
        writer_->Take(i, files_[i], taken_);
    }

    // Resolves a file read, counts it, and reports it when print.
    void Tally(FileReport& f, bool print) {
        Resolution* r = nullptr;
        if (!f.header.ok) {
            f.status = "error";
        } else if (!f.header.hasReceiver) {
            f.status = "no receiver line";
        } else {
            r = &resolved_.Get(f.header.type);
            f.resolution = r;
            f.status = StatusOf(r->result);
            if (igs_.codes) f.standard = igs_.receivers.count(f.header.type) != 0;
        }
        tally_.CountRead(f);
        if (!print) return;
        // Mended and checked once, as the files resolve after any edit.
        if (igs_.codes && f.header.ok && f.header.hasAntenna)
            f.antenna = CheckAntenna(f.header.antennaField, *igs_.codes);
        // The codes as told apart where --igs tells them, else by columns.
        if (antex_ && f.header.ok && f.header.hasAntenna) {
            const std::string& type = f.antenna ? f.antenna->type : f.header.antennaType;
            if (!type.empty()) f.calibration = antex_->Check(type, f.antenna ? f.antenna->radome : f.header.antennaRadome);
        }
        if (writer_ && f.header.ok) {
            Mend(f, r);
        } else if (writer_ && !held_.empty()) {
            held_.push_back(&f);  // after the files before it
        } else {
            Emit(f);
        }
    }

    // Mends the file taken last and stages its new bytes; its line waits
    // for its batch to be written. Each field is written once: by --set,
    // else from the site log, else by the name mend.
    void Mend(FileReport& f, Resolution* r) {
        if (r && !r->mendTo) r->mendTo = MendTarget(f.header.type, *r);
        const AntennaCodes* codes = igs_.codes ? &*igs_.codes : nullptr;
        std::string refusal;
        std::vector<FieldWrite> fromLog;
        if (siteLogs_) {
            if (!f.siteLog) f.siteLog = siteLogs_->Check(f.path, f.header, f.span, ctx_.json);
            fromLog = siteLogs_->Writes(*f.siteLog, fields_.ids, &refusal);
        }
        const std::vector<FieldWrite> byName = NameMendWrites(taken_.plain, {r ? *r->mendTo : std::string(), codes});
        // A type written by --set or from the log is not looked at for a glued version.
        std::vector<FieldWrite> unglued;
        if (r && !r->Found() && !Writes(fields_.sets, FieldId::kReceiverType) && !Writes(fromLog, FieldId::kReceiverType))
            unglued = UngluedWrites(f.header.type, f.header.firmware,
                                    [this](const std::string& t) { return CatalogueName(t); }, &f.fixNote);
        const FieldsResult mend = WriteFields(taken_.plain, EachFieldOnce({fields_.sets, fromLog, unglued, byName}));
        f.fixed = mend.edits;
        if (refusal.empty()) refusal = mend.error;
        WriteStatus status = WriteStatus::kWritten;
        if (!refusal.empty()) {
            f.fixError = refusal + "; not written";
            writer_->Pass();
        } else if (mend.edits.empty()) {
            writer_->Pass();
        } else {
            status = writer_->Write(f, mend.bytes);
            // Checked as written; as read should the write not be made.
            if (siteLogs_ && f.fixError.empty()) {
                f.siteLogAsRead = std::move(f.siteLog);
                f.siteLog = siteLogs_->Check(f.path, ReadHeaderOf(mend.bytes), f.span, ctx_.json);
            }
        }
        taken_ = WholeFile();
        if (status == WriteStatus::kInterrupted) f.fixError = "interrupted; not written";
        held_.push_back(&f);
        if (writer_->Full()) Release();
    }

    // The catalogue's name for text, "" when it does not resolve.
    std::string CatalogueName(const std::string& text) {
        Resolution& r = resolved_.Get(text);
        if (!r.Found()) return "";
        if (!r.mendTo) r.mendTo = MendTarget(text, r);
        return r.mendTo->empty() ? text : *r.mendTo;
    }

    // Writes the files staged and reports the files held, in their order.
    void Release() {
        if (writer_) writer_->Commit();
        for (FileReport* f : held_) Emit(*f);
        held_.clear();
    }

    // Counts what was written of f and reports it.
    void Emit(FileReport& f) {
        tally_.CountWritten(f);
        // Checked where it was read, unless the catalogue changed since.
        if (siteLogs_ && f.header.ok) {
            if (f.siteLogAsRead && f.output.empty()) f.siteLog = std::move(f.siteLogAsRead);
            if (!f.siteLog) f.siteLog = siteLogs_->Check(f.path, f.header, f.span, ctx_.json);
            siteLogs_->Count(*f.siteLog);
        }
        // The file lines stream unless the report is by type, where the
        // files that name no type are listed on their own; with
        // --add-aliases they follow the edit.
        if (options_.byType && f.resolution) return;
        if (ctx_.json)
            list_.push_back(FileJson(f, options_.fix));
        else
            ctx_.out << FileText(f, options_.fix);
    }

    // --add-aliases: the headers read and tallied, the aliases added in one
    // edit, then the files reported as they resolve after it.
    void ReportAfterAliases() {
        const std::size_t readCount =
            MapInOrder(files_.size(), options_.jobs, [this](std::size_t i) { Read(i); }, [this](std::size_t i) {
                if (Stopped()) return false;
                Tally(files_[i], false);
                return true;
            });
        AddAliasesToCatalogue();
        // The report is of the files as they resolve now.
        resolved_.Reset();
        tally_.ForgetReads();
        for (std::size_t i = 0; i < readCount && !Stopped(); ++i) {
            if (writer_ && files_[i].header.ok) {
                files_[i].status.clear();
                Take(i);
            }
            Tally(files_[i], true);
        }
    }

    // The one edit of the catalogue that adds each type surely another
    // spelling of one receiver as its alias; the library reads it again.
    void AddAliasesToCatalogue() {
        std::map<std::string, std::vector<std::string>> aliases;
        for (const AliasGroup& g : AliasGroups(tally_.Types())) aliases[Name(g.receiver)] = g.aliases;
        if (InterruptSignal() == 0 && !aliases.empty()) {
            std::ostringstream editOut;
            const Context editCtx{ctx_.json ? editOut : ctx_.out, ctx_.err, ctx_.json};
            editStatus_ = RunEdit(editCtx, options_.catalogue, options_.dryRun,
                                  [&](const std::string& bytes) { return AddAliases(bytes, aliases); });
            if (ctx_.json && !editOut.str().empty()) edit_ = json::parse(editOut.str());
            if (editStatus_ == kExitFound && !options_.dryRun) {
                const std::string folder = fs::path(options_.catalogue).parent_path().string();
                qel_Initialize((folder.empty() ? std::string(".") : folder).c_str());
            }
        } else if (!ctx_.json && InterruptSignal() == 0) {
            ctx_.out << "no alias to add: no type not found is surely another spelling of one receiver\n";
        }
    }

    // closed: the output went, which a scan takes as quietly as the end of its reader.
    int ExitStatus(bool closed) const {
        const RunCounts& c = tally_.Counts();
        if (InterruptSignal() != 0) {
            if (!closed) ctx_.err << "qelvan: interrupted after " << c.files << (c.files == 1 ? " file" : " files") << "\n";
            return InterruptExitStatus();
        }
        if (closed) return kExitError;
        if (c.errors == c.files || c.unwritten > 0 || editStatus_ == kExitError) return kExitError;
        if (siteLogs_ && !siteLogs_->AllAgree()) return kExitNotFound;
        if (c.uncalibrated > 0) return kExitNotFound;
        return c.found == c.files ? kExitFound : kExitNotFound;
    }

    const Context& ctx_;
    const RinexOptions& options_;
    std::vector<FileReport> files_;  // with --fix or --add-aliases: every file of the walk
    const IgsCodes& igs_;
    SiteLogCheck* siteLogs_;  // with --sitelogs
    const AntexTable* antex_;  // with --atx
    const FieldChoice& fields_;
    const std::size_t receivers_;
    KnownCatalogue known_;
    Resolutions resolved_;  // many files name the same type
    RunTally tally_;
    std::optional<ReadAhead> ahead_;  // with --fix
    std::optional<FixWriter> writer_;
    WholeFile taken_;                // the file to mend, with --fix
    std::vector<FileReport*> held_;  // reported when their batch is written
    json list_ = json::array();      // the files' objects, in JSON
    json edit_ = nullptr;            // with --add-aliases, in JSON
    int editStatus_ = kExitFound;
    bool begun_ = false;
};

}  // namespace

int ReportRinex(const Context& ctx, const std::vector<std::string>& paths, const RinexOptions& options) {
    if (const std::string error = OptionsError(options, paths); !error.empty()) return Fail(ctx, error);
    IgsCodes igs;
    std::optional<SiteLogCheck> siteLogs;
    std::string error;
    if (!LoadIgsCodes(options.igsTable, &igs, &error)) return Fail(ctx, error);
    FieldChoice fields;
    if (!ChooseFields(options.fields, options.sets, &fields, &error)) return Fail(ctx, error);
    std::optional<AntexTable> antex;
    if (!options.antex.empty() && !antex.emplace().Load(options.antex, &error)) return Fail(ctx, error);
    const SiteLogRules rules{igs.names ? &*igs.names : nullptr, antex ? &*antex : nullptr};
    if (!options.siteLogDir.empty() && !siteLogs.emplace().Load(options.siteLogDir, ctx.err, &error, rules))
        return Fail(ctx, error);
    // From here an interrupt ends the walk, or the reading after the line
    // being written, with the summary of the files read.
    InstallInterruptHandlers();
    RinexRun run(ctx, options, igs, siteLogs ? &*siteLogs : nullptr, antex ? &*antex : nullptr, fields);
    return run.Report(paths);
}

}  // namespace qelvan
