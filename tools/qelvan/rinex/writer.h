// "qelvan rinex --fix": the mended files written in their own compression,
// under the output folder or in place, in batches that share their syncs.
#pragma once

#include "files/checked_write.h"
#include "rinex/compression.h"
#include "rinex/file_report.h"
#include "rinex/read.h"
#include "rinex/rinex.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qelvan {

// The path as the system finds it, links and ".." resolved as far as it
// is there, without a trailing separator: how the writer tells inputs and
// outputs apart.
std::filesystem::path CanonicalPath(const std::string& path);

class FixWriter {
public:
    FixWriter(const RinexOptions& options, const std::vector<FileReport>& files)
        : options_(options),
          files_(files),
          canonical_(files.size()),
          batchFiles_(WriteBatch::Room(options.inPlace ? 1 : 0)) {}

    // The batch is to be written before more is staged: by its files (as
    // many as may be open at once, each with its lock in place), or by the
    // text mended for it, so that a batch of big files is written soon.
    bool Full() const { return batch_.Size() >= batchFiles_ || batchText_ >= kBatchBytes; }

    // A file staged in place is to be written before it is read again.
    bool Holds(std::size_t i) { return options_.inPlace && stagedInputs_.count(CanonicalOf(i)) != 0; }
    // A file written in place by this run is read again before it is mended.
    bool WrittenInPlace(std::size_t i) {
        return options_.inPlace && writtenInputs_.count(CanonicalOf(i)) != 0;
    }
    // Learns where files[i] is ahead of its turn, on the thread that reads it.
    void LocateAhead(std::size_t i) {
        if (options_.inPlace) CanonicalOf(i);
    }

    // Makes files[i], f, read as file, the file to write next; in place it
    // is locked (else f.header gets the error), and then compared with what
    // was read when its batch is written.
    void Take(std::size_t i, FileReport& f, const WholeFile& file);
    // Stages text, the new bytes of the file taken last, compressed back in
    // its form (kWritten: staged, and written with its batch; kInterrupted
    // stops the run); f.fixError says why when it is not staged.
    WriteStatus Write(FileReport& f, const std::string& text);
    // The file taken last is not written.
    void Pass() { lock_.reset(); }

    // Writes the files staged: each gets its output or why it was not written.
    void Commit();

private:
    static constexpr std::size_t kBatchBytes = std::size_t(64) << 20;

    struct Staged {
        FileReport* file;
        std::string target;
        std::string canonical;           // of the input, in place
        std::unique_ptr<EditLock> lock;  // held until the batch is written
    };

    WriteStatus Stage(FileReport& f, const std::string& text);
    // Of files[i]; for each i on one thread at a time.
    const std::string& CanonicalOf(std::size_t i);
    // Under the output folder at the file's path below its root; a file
    // named goes there by its name.
    std::string OutputPath(const FileReport& f) const;
    // The folders to the output are made; an input or a file already there
    // is never written over.
    bool OutputAllowed(const std::string& target, std::string* error);

    const RinexOptions& options_;
    const std::vector<FileReport>& files_;
    std::vector<std::string> canonical_;  // of each input, once asked for
    const std::size_t batchFiles_;
    std::set<std::string> inputs_;        // all of them, once an output is there already
    std::size_t current_ = 0;             // the file taken last
    std::set<std::string> folders_;       // output folders known to be there
    std::unique_ptr<EditLock> lock_;      // of the file taken last, in place
    WriteBatch batch_;
    std::vector<Staged> staged_;
    std::size_t batchText_ = 0;  // the bytes mended or written for the batch
    std::set<std::string> stagedTargets_, stagedInputs_;
    std::set<std::string> writtenInputs_;  // canonical paths written in place
    FileStamp stamp_;
    Form form_;
};

}  // namespace qelvan
