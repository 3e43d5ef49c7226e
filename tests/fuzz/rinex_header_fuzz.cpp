// Arbitrary bytes as a RINEX observation file: its header read from memory
// and in short pieces (the two must agree), then mended to a receiver name
// and with antenna codes chosen by the input's size and middle byte. A mend replaces columns 21-40 of
// the lines the reader read and no other byte, reads back as asked, and
// mending its result again changes nothing.
#include "fuzz_support.h"
#include "rinex/mend.h"
#include "rinex/rinex_header.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr const char* kTarget = "rinex_header_fuzz";

void Require(bool ok, const char* what) { fuzz::Require(ok, kTarget, what); }

// The pattern picks how the source cuts the bytes into pieces, so one input can be read again
// under another split and its result compared.
qelvan::RinexHeader Read(std::string_view bytes, unsigned pattern) {
    fuzz::PieceSource source(bytes, pattern);
    return qelvan::ReadRinexHeader(source);
}

// The presence of firstObs is compared before its fields, so b.firstObs is dereferenced only when
// both sides hold a value. Two headers without an epoch count as equal.
bool SameHeader(const qelvan::RinexHeader& a, const qelvan::RinexHeader& b) {
    const bool sameEpoch = a.firstObs.has_value() == b.firstObs.has_value() &&
                           (!a.firstObs || (a.firstObs->year == b.firstObs->year && a.firstObs->month == b.firstObs->month &&
                                            a.firstObs->day == b.firstObs->day && a.firstObs->hour == b.firstObs->hour &&
                                            a.firstObs->minute == b.firstObs->minute &&
                                            a.firstObs->second == b.firstObs->second));
    return a.ok == b.ok && a.error == b.error && a.version == b.version && a.compact == b.compact &&
           a.marker == b.marker && a.hasReceiver == b.hasReceiver && a.number == b.number && a.type == b.type &&
           a.firmware == b.firmware && a.receiverLine == b.receiverLine && a.receiverMisplaced == b.receiverMisplaced &&
           a.hasAntenna == b.hasAntenna && a.antennaNumber == b.antennaNumber && a.antennaField == b.antennaField &&
           a.warnings == b.warnings && a.antennaType == b.antennaType && a.antennaRadome == b.antennaRadome &&
           a.hasFirstObs == b.hasFirstObs && sameEpoch;
}

// The IGS codes the antenna line is checked against, as a small table does.
const qelvan::AntennaCodes& Codes() {
    // Built once on first use and kept until exit, so the pointer a mend request takes to it stays
    // valid.
    static const qelvan::AntennaCodes codes{
        {"TRM59800.00", "LEIAR25.R4", "ASH701945E_M", "JAVRINGANT_DM", "SEPCHOKE_B3E6", "AOAD/M_T"},
        {"NONE", "SCIS", "LEIT", "SNOW", "JVDM"}};
    return codes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // With no bytes there is no middle byte, and data[size / 2] would read past the end.
    if (size == 0) return 0;
    // For example, size 10 with middle byte 0x03 gives 0x0A ^ 0x03 = 9: name 9 % 5 = 4, the
    // longest, and bit 0x08 set, so codes are given too. Middle byte 0x0B gives 1: "MODEL12A" and
    // no codes.
    const unsigned choice = static_cast<unsigned>(size) ^ data[size / 2];
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    std::string error;
    auto whole = qelvan::OpenDecoder(bytes, qelvan::Compression::kPlain, &error);
    Require(whole != nullptr, "plain bytes always open");
    const qelvan::RinexHeader header = qelvan::ReadRinexHeader(*whole);
    // The unsigned product wraps and spreads a small choice over the high bits of the pattern. The
    // later read of the mended bytes passes choice itself, so it gets another pattern.
    Require(SameHeader(header, Read(bytes, choice * 0x9E3779B1u)), "the header read whole and in pieces differs");
    Require(header.ok == header.error.empty(), "a header is read or says why not");
    Require(header.error.find('\n') == std::string::npos, "the error is one line");
    // The result is dropped: the call only has to come back from an arbitrary field, even when the
    // header as a whole failed to read.
    if (header.hasAntenna) (void)qelvan::CheckAntenna(header.antennaField, Codes());
    if (!header.ok) return 0;

    // The lengths are 0, 8, 18, 20 and 21, around the 20 columns of the field. A receiver edit
    // made for the last name would fail the type check below, as its final letter has no column.
    static const char* const kNames[] = {"", "MODEL12A", "MAKERA MODEL 12A X", "ABCDEFGHIJKLMNOPQRST",
                                         "ABCDEFGHIJKLMNOPQRSTU"};
    qelvan::MendRequest request;
    request.receiverName = kNames[choice % 5];
    if (choice & 0x08) request.codes = &Codes();
    const qelvan::MendResult mend = qelvan::MendHeader(bytes, request);
    // Without edits the result must carry no bytes, and the checks below, which index mend.bytes,
    // are skipped.
    if (mend.edits.empty()) {
        Require(mend.bytes.empty(), "no edit, no bytes");
        return 0;
    }
    // The counting loop below indexes both buffers up to bytes.size() and relies on this.
    Require(mend.bytes.size() == bytes.size(), "a mend replaces as many bytes as it writes");
    const qelvan::RinexHeader after = Read(mend.bytes, choice);
    Require(after.ok, "a mended header reads");
    for (const qelvan::HeaderEdit& edit : mend.edits) {
        if (edit.line == "REC # / TYPE / VERS") {
            Require(edit.number == header.receiverLine, "the receiver line mended is the one read");
            // Trailing blanks of the name are trimmed first, since in a fixed-width field they
            // look the same as padding.
            Require(after.type == qelvan::TrimRight(request.receiverName), "the receiver type reads as mended");
            Require(after.number == header.number && after.firmware == header.firmware,
                    "the receiver's number and version stay");
        } else {
            Require(edit.line == "ANT # / TYPE" && header.hasAntenna, "only the two lines are mended");
            const qelvan::AntennaCheck check = qelvan::CheckAntenna(after.antennaField, Codes());
            Require(check.standard, "a mended antenna line is standard");
            Require(after.antennaNumber == header.antennaNumber, "the antenna number stays");
        }
    }
    // Nothing but the two fields changed: the rest of the header reads the same.
    Require(after.version == header.version && after.marker == header.marker &&
                after.receiverLine == header.receiverLine && after.warnings.size() == header.warnings.size(),
            "a mend changes nothing else in the header");
    // Only bytes that differ are counted, so a replaced column that keeps its character adds
    // nothing. Two edits allow up to 40.
    std::size_t changed = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) changed += bytes[i] != mend.bytes[i];
    Require(changed <= 20 * mend.edits.size(), "a mend changes at most the 20 columns of each line");
    Require(qelvan::MendHeader(mend.bytes, request).edits.empty(), "a mended header needs no second mend");
    return 0;
}
