/*
 * Compresses each mended text back into its file's form, stages it in a batch and writes the
 * batch, over the inputs or below an output folder. Take comes first and notes the file's index,
 * stamp, form and lock; Write relies on these through Stage, which either turns the file down with
 * a reason or queues it together with its lock. Commit then writes the queue, releases the locks
 * and hands each outcome to its report. The sets of staged paths last for one batch, those of
 * written inputs and known folders as long as the writer.
 */
#include "rinex/writer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

namespace qelvan {

namespace fs = std::filesystem;

fs::path CanonicalPath(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(path, ec);
    if (ec) p = fs::absolute(path, ec).lexically_normal();
    // A path ending in a separator has an empty filename: "a/b/" becomes "a/b", so both spellings
    // compare equal.
    if (p.filename().empty() && p.has_parent_path()) p = p.parent_path();
    return p;
}

namespace {

std::string Canonical(const std::string& path) { return CanonicalPath(path).string(); }

// Lets the locks go, on a few threads when there are many: in place, the
// last handle on a replaced file is its lock, and closing it is when the
// system frees the old file's blocks.
void ReleaseAll(std::vector<std::unique_ptr<EditLock>>& locks) {
    constexpr std::size_t kEach = 128;  // locks worth a thread of their own
    // 300 locks give 2 threads: the helper frees indexes 1, 3, 5 and so on, the caller 0, 2, 4.
    // Below 256 there is no helper, and the cap of 8 is reached at 1024.
    const std::size_t threads = std::min<std::size_t>(8, locks.size() / kEach);
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back([&locks, t, threads] {
            for (std::size_t i = t; i < locks.size(); i += threads) locks[i].reset();
        });
    // With fewer than 128 locks threads is 0, and a step of 0 would never end the loop.
    for (std::size_t i = 0; i < locks.size(); i += std::max<std::size_t>(threads, 1)) locks[i].reset();
    for (std::thread& helper : helpers) helper.join();
    locks.clear();
}

}  // namespace

void FixWriter::Take(std::size_t i, FileReport& f, const WholeFile& file) {
    current_ = i;
    stamp_ = file.stamp;
    form_ = file.form;
    lock_ = std::make_unique<EditLock>();
    std::string error;
    if (options_.inPlace && f.header.ok && !lock_->Take(f.path, &error)) {
        f.header = RinexHeader();
        f.header.error = error;
        f.siteLog.reset();
    }
}

WriteStatus FixWriter::Write(FileReport& f, const std::string& text) {
    const WriteStatus status = Stage(f, text);
    // A staged file's lock has already moved into staged_, so this frees only the lock of a file
    // that was not staged.
    lock_.reset();
    return status;
}

WriteStatus FixWriter::Stage(FileReport& f, const std::string& text) {
    if (options_.inPlace) {
        if (const std::string why = InPlaceProblem(f.path); !why.empty()) {
            f.fixError = why + (why == "it is marked read-only" ? "; make it writable first if it is to change, or"
                                                                : "; not written in place:") +
                         " write the mended file elsewhere with --output DIR";
            return WriteStatus::kFailed;
        }
    }
    if (!CanWrite(form_.kind)) {
        f.fixError = std::string("a ") + CompressionName(form_.kind) +
                     " file, a form this build of qelvan cannot write; not written";
        return WriteStatus::kFailed;
    }
    std::string out, error;
    if (!Compress(text, form_, &out, &error)) {
        f.fixError = error;
        return WriteStatus::kFailed;
    }
    WriteOptions write;
    // What is on disk decompresses to the mended text (plain text the
    // write itself compares).
    if (form_.kind != Compression::kPlain) {
        write.verify = [&text](const std::string& bytes, std::string* why) {
            std::string back;
            if (Decompress(bytes, &back, why) && back == text) return true;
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
        // Two files named a/x and b/x both map to x in the output folder. Within one batch the
        // first may not be on disk yet, so OutputAllowed alone could miss the clash.
        if (stagedTargets_.count(target) != 0) {
            f.fixError = "'" + target + "' is already there; not written over it";
            return WriteStatus::kFailed;
        }
        if (!OutputAllowed(target, &error)) {
            f.fixError = error;
            return WriteStatus::kFailed;
        }
        write.unchangedSince = &none;  // a file made there meanwhile stays
    }
    const WriteStatus status = batch_.Stage(target, out, write, &error);
    if (status != WriteStatus::kWritten) {
        f.fixError = error;
        return status;
    }
    stagedTargets_.insert(target);
    // The larger size counts: 40 MiB of text packed into 10 adds 40, and a second such file takes
    // the batch past its 64 MiB limit.
    batchText_ += std::max(text.size(), out.size());
    const std::string canonical = options_.inPlace ? CanonicalOf(current_) : std::string();
    if (options_.inPlace) stagedInputs_.insert(canonical);
    // Pushed only after batch_ accepted the file, which keeps staged_ in step with the batch's
    // outcomes. The report is kept by address, so it must not move before Commit.
    staged_.push_back({&f, target, canonical, std::move(lock_)});
    return status;
}

void FixWriter::Commit() {
    const std::vector<WriteBatch::Outcome> outcomes = batch_.Commit();
    std::vector<std::unique_ptr<EditLock>> locks;
    for (Staged& s : staged_) locks.push_back(std::move(s.lock));
    // Only after batch_.Commit, since each lock has to cover its file until the replacement is
    // done.
    ReleaseAll(locks);
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        FileReport& f = *staged_[i].file;
        if (outcomes[i].status == WriteStatus::kWritten) {
            f.output = staged_[i].target;
            // Outlives the batch, unlike stagedInputs_: Holds turns false after Commit while
            // WrittenInPlace stays true.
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

const std::string& FixWriter::CanonicalOf(std::size_t i) {
    // An empty string means not worked out yet. The vector keeps its size, so the returned
    // reference stays valid.
    if (canonical_[i].empty()) canonical_[i] = Canonical(files_[i].path);
    return canonical_[i];
}

std::string FixWriter::OutputPath(const FileReport& f) const {
    const fs::path file(f.path);
    fs::path below = file.filename();
    if (!f.root.empty()) {
        const fs::path relative = file.lexically_relative(f.root);
        // With root "data", "data/2024/a" goes to "2024/a" below the output folder. A path that
        // leads out of the root, or has no relative form, falls back to its bare name.
        if (!relative.empty() && *relative.begin() != "..") below = relative;
    }
    return (fs::path(options_.outputDir) / below).string();
}

// A path not there is no input.
bool FixWriter::OutputAllowed(const std::string& target, std::string* error) {
    std::error_code ec;
    // The link itself is looked at, so even a link pointing nowhere counts as there.
    const fs::file_status st = fs::symlink_status(target, ec);
    if (!ec && fs::exists(st)) {
        // Filled at the first clash only, because the inputs decide just which message is given;
        // the output is refused either way.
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

}  // namespace qelvan
