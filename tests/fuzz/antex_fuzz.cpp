// Arbitrary bytes as an ANTEX file: read whole and in short pieces (the
// two must agree, whatever the pieces cut), then asked for the pairs its
// lines name and for a few of its own.
#include "fuzz_support.h"
#include "rinex/antex.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr const char* kTarget = "antex_fuzz";

void Require(bool ok, const char* what) { fuzz::Require(ok, kTarget, what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const unsigned pattern = (static_cast<unsigned>(size) ^ (size ? data[size / 2] : 0)) * 0x9E3779B1u;

    std::string error;
    auto whole = qelvan::OpenDecoder(bytes, qelvan::Compression::kPlain, &error);
    qelvan::AntexTable table;
    std::string wholeError;
    const bool ok = table.Read(*whole, "x.atx", &wholeError);
    Require(ok == wholeError.empty(), "a table is read or says why not");
    Require(wholeError.find('\n') == std::string::npos, "the error is one line");

    fuzz::PieceSource pieces(bytes, pattern);
    qelvan::AntexTable again;
    std::string piecesError;
    Require(again.Read(pieces, "x.atx", &piecesError) == ok && piecesError == wholeError,
            "the file read whole and in pieces reads differently");
    Require(again.TypeMeans() == table.TypeMeans() && again.Individuals() == table.Individuals() &&
                again.Satellites() == table.Satellites() && again.Summary("x") == table.Summary("x"),
            "the file read whole and in pieces holds different calibrations");
    if (!ok) return 0;

    // Each line's first 20 columns as an antenna and radome, and the usual ones.
    std::size_t begin = 0, asked = 0;
    while (begin < bytes.size() && asked < 64) {
        std::size_t end = bytes.find('\n', begin);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = bytes.substr(begin, end - begin);
        const std::string antenna(line.substr(0, 16)), radome(line.substr(std::min<std::size_t>(16, line.size()), 4));
        const qelvan::CalibrationCheck c = table.Check(antenna, radome);
        Require(again.Check(antenna, radome).result == c.result, "two readings of one file answer differently");
        Require(c.result == qelvan::Calibration::kExact || !c.message.empty(), "a missing calibration says why");
        begin = end + 1;
        ++asked;
    }
    (void)table.Check("TRM59800.00", "");
    (void)table.Check("", "");
    return 0;
}
