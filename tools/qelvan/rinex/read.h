// "qelvan rinex": a file's bytes to its header, read through its
// compression.
#pragma once

#include "files/checked_write.h"
#include "rinex/compression.h"
#include "rinex/file_report.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace qelvan {

// Reads f's header from its first lines, decompressed as they are read;
// f.header.error says why when it cannot be read.
void ReadHeader(FileReport& f);

// A file read whole: its decompressed text, its stamp and its form.
struct WholeFile {
    bool done = false;
    std::string plain;
    FileStamp stamp;
    Form form;
};

// Reads f whole into *w and its header from the decompressed bytes; a file
// is read whole to be mended, so standard input is refused.
void ReadWhole(FileReport& f, WholeFile* w);

// The files of a --fix run read whole ahead of their turn, on any thread,
// within a share of memory.
class ReadAhead {
public:
    explicit ReadAhead(std::size_t files) : read_(files) {}

    // Whether the files read ahead leave room for one more.
    bool HasRoom() const { return bytes_.load() < kAheadBytes; }
    // Reads files[i], f, whole ahead of its turn.
    void Read(std::size_t i, FileReport& f);
    // files[i] whole in its turn: read now unless it was read ahead and not
    // readAgain (its header and site-log check then go with what was read).
    WholeFile Take(std::size_t i, FileReport& f, bool readAgain);

private:
    static constexpr std::size_t kAheadBytes = std::size_t(256) << 20;

    std::vector<WholeFile> read_;        // of each file read ahead
    std::atomic<std::size_t> bytes_{0};  // the bytes they hold
};

}  // namespace qelvan
