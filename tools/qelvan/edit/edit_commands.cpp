/*
 * Carries an edit of the catalogue file from reading its bytes to reporting the outcome. RunEdit
 * locks and reads the file, has the caller's function make the edit in memory, verifies it, then
 * shows a diff or writes it. Its outcomes go through Answer, which picks the JSON or text form and
 * the exit status, except an interrupted write, which has its own status.
 */
#include "edit/edit_commands.h"

#include "files/checked_write.h"
#include "edit/diff.h"
#include "files/interrupt.h"
#include "files/line_edits.h"
#include "text.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace qelvan {

namespace {

using Json = nlohmann::ordered_json;

const char* StatusName(EditStatus s) {
    return s == EditStatus::kChanged ? "changed" : s == EditStatus::kUnchanged ? "unchanged" : "refused";
}

// A non-empty error wins over the edit's own status, so an edit that was made well but could not
// be written is reported as refused. With JSON a refusal writes both the document to out and the
// line to err.
int Answer(const Context& ctx, const std::string& file, bool dryRun, const Edit& edit, const std::string& diff,
           const std::string& error) {
    const EditStatus status = error.empty() ? edit.status : EditStatus::kRefused;
    const std::string reason = error.empty() ? edit.reason : error;
    if (ctx.json) {
        Json changes = Json::array();
        // A refused edit may still carry the changes it meant to make; they are not listed, since
        // none was written.
        if (status == EditStatus::kChanged)
            for (const std::string& c : edit.changes) changes.push_back(ToUtf8(c));
        Json doc = {{"file", PathToUtf8(file)}, {"status", StatusName(status)}, {"dry_run", dryRun},
                    {"changes", changes}, {"reason", reason.empty() ? Json(nullptr) : Json(ToUtf8(reason))}};
        if (dryRun) doc["diff"] = ToUtf8(diff);
        ctx.out << doc.dump(2) << "\n";
    }
    switch (status) {
        case EditStatus::kRefused:
            return Fail(ctx, reason.empty() ? "refused" : reason);
        case EditStatus::kUnchanged:
            if (!ctx.json) ctx.out << "nothing to change in " << file << ": " << reason << "\n";
            return kExitNotFound;
        case EditStatus::kChanged: break;
    }
    if (!ctx.json) {
        if (dryRun)
            ctx.out << diff << "would write " << file << " (dry run: nothing written)\n";
        else
            ctx.out << "wrote " << file << "\n";
        for (const std::string& c : edit.changes) ctx.out << "  " << c << "\n";
    }
    return kExitFound;
}

}  // namespace

std::string ReadOnlyProblem(const std::string& path) {
    return MarkedReadOnly(path)
               ? "cannot edit " + path + ": it is marked read-only; make it writable first if it is to change"
               : "";
}

int RunEdit(const Context& ctx, const std::string& file, bool dryRun,
            const std::function<Edit(const std::string& bytes)>& make) {
    std::string error, bytes;
    EditLock lock;
    // The lock comes before the read, so another edit that takes it cannot slip in between reading
    // and writing. A dry run writes nothing and takes none.
    if (!dryRun && !lock.Take(file, &error)) return Answer(ctx, file, dryRun, {}, "", error);
    FileStamp stamp;
    if (!ReadStamped(file, &bytes, &stamp, &error)) return Answer(ctx, file, dryRun, {}, "", error);
    if (const std::string why = UnwritableEncoding(bytes); !why.empty())
        return Answer(ctx, file, dryRun, {}, "",
                      "cannot edit " + file + ": " + why + "; save it as text of one byte a character (Windows-1252)");
    const Edit edit = make(bytes);
    if (edit.status != EditStatus::kChanged) return Answer(ctx, file, dryRun, edit, "", "");
    // Tested after the edit is made, so a dry run still gives its diff for a read-only file, and
    // an edit with nothing to change is reported as such.
    if (const std::string ro = ReadOnlyProblem(file); !ro.empty() && !dryRun) return Answer(ctx, file, dryRun, edit, "", ro);
    if (const std::string wrong = VerifyEdit(bytes, edit); !wrong.empty())
        return Answer(ctx, file, dryRun, edit, "", "nothing written: the edit would not read as asked: " + wrong);
    if (dryRun) return Answer(ctx, file, dryRun, edit, UnifiedDiff(bytes, edit.text, file, file), "");
    WriteOptions write;
    write.unchangedSince = &stamp;
    write.lock = &lock;
    // Holds the written bytes to the same expectations as the edit's text, by putting them in a
    // copy of the edit. The lambda refers to locals here, as do stamp and lock, so write must not
    // outlive this call.
    write.verify = [&](const std::string& written, std::string* why) {
        Edit check = edit;
        check.text = written;
        *why = VerifyEdit(bytes, check);
        return why->empty();
    };
    switch (CheckedWrite(file, edit.text, write, &error)) {
        case WriteStatus::kWritten: break;
        case WriteStatus::kInterrupted: Fail(ctx, error); return InterruptExitStatus();
        case WriteStatus::kFailed: return Answer(ctx, file, dryRun, edit, "", error);
    }
    return Answer(ctx, file, dryRun, edit, "", "");
}

}  // namespace qelvan
