// Each file's header is read up to END OF HEADER; its receiver type goes to
// qel_GetReceiverEntryByNameOrAlias exactly as written in columns 21-40
// (trailing blanks removed), the call a host makes with it.
#include "rinex/read.h"

#include "qelvan32.h"
#include "rinex/header_input.h"
#include "text.h"
#include "view/catalogue.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

namespace qelvan {

namespace fs = std::filesystem;

namespace {

bool IsRegular(FileReport& f) {
    std::error_code ec;
    if (f.path == "-" || f.walkedRegular || fs::is_regular_file(f.path, ec)) return true;
    f.header.error = "not a regular file";
    return false;
}

}  // namespace

void ReadHeader(FileReport& f) {
    if (!IsRegular(f)) return;
    std::string error;
    std::unique_ptr<ByteSource> source = OpenDecompressed(f.path, &error);
    if (!source) {
        f.header.error = error;
        return;
    }
    f.header = ReadRinexHeader(*source);
}

void ReadWhole(FileReport& f, WholeFile* w) {
    w->done = true;
    if (f.path == "-") {
        f.header.error = "standard input is not mended: give the file's path";
        return;
    }
    if (!IsRegular(f)) return;
    std::string file, error;
    if (!ReadStamped(f.path, &file, &w->stamp, &error)) {
        f.header.error = error;
        return;
    }
    w->form = DetectForm(file);
    if (w->form.kind == Compression::kPlain) {
        w->plain = std::move(file);
    } else if (!Decompress(file, &w->plain, &error)) {
        f.header.error = error;
        return;
    }
    const std::unique_ptr<ByteSource> source = OpenDecoder(w->plain, Compression::kPlain, &error);
    if (!source) {
        f.header.error = error;
        return;
    }
    f.header = ReadRinexHeader(*source);
}

void ReadAhead::Read(std::size_t i, FileReport& f) {
    ReadWhole(f, &read_[i]);
    bytes_ += read_[i].plain.size();
}

WholeFile ReadAhead::Take(std::size_t i, FileReport& f, bool readAgain) {
    WholeFile& w = read_[i];
    if (w.done) bytes_ -= w.plain.size();
    if (!w.done || readAgain) {
        w = WholeFile();
        f.header = RinexHeader();
        f.siteLog.reset();  // it was made from the header read before
        ReadWhole(f, &w);
    }
    WholeFile taken = std::move(w);
    w = WholeFile();
    return taken;
}

}  // namespace qelvan
