// Antenna calibrations from an ANTEX file (format 1.x, as the IGS's
// igs20.atx): which receiver antenna and radome pairs have a type-mean
// calibration, and what a processing engine falls back to for the others.
#pragma once

#include "rinex/compression.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <unordered_set>

namespace qelvan {

// How an antenna and radome stand in the calibrations.
enum class Calibration {
    kExact,       // the pair is listed
    kRadomeNone,  // only the antenna with radome NONE is: engines fall back to it
    kNone,        // neither is
};

// "exact", "radome NONE", "none".
const char* CalibrationName(Calibration c);

struct CalibrationCheck {
    Calibration result = Calibration::kNone;
    std::string radome;        // the radome looked up: NONE for a blank one
    bool blankRadome = false;  // the radome was blank and read as NONE
    std::string message;       // why, for a warning or an error; empty for an exact pair
};

class AntexTable {
public:
    // Reads the file at path (plain or compressed; "-" is standard input) in
    // one pass. False with *error set (naming path) when it cannot be read
    // or is not ANTEX.
    bool Load(const std::string& path, std::string* error);
    // The same from a source of the file's bytes before compression.
    bool Read(ByteSource& source, const std::string& path, std::string* error);

    // The antenna code (columns 1-16 of a type, blanks around it not
    // counting) with its radome (columns 17-20; blank reads as NONE).
    CalibrationCheck Check(const std::string& antenna, const std::string& radome) const;

    // "ANTEX FILE: N type-mean calibrations of receiver antennas (M individual
    // ones, not used; K satellite antennas)", a line without its end.
    std::string Summary(const std::string& path) const;

    std::size_t TypeMeans() const { return typeMean_.size(); }
    std::size_t Individuals() const { return individuals_; }  // with a serial number: not used for the check
    std::size_t Satellites() const { return satellites_; }

private:
    void Entry(const char* line, std::size_t size);

    std::unordered_set<std::string> typeMean_;              // "ANTENNA RADOME", one blank between
    std::map<std::string, std::set<std::string>> radomes_;  // antenna -> radomes of its type means
    std::map<std::string, std::set<std::string>> serials_;  // "ANTENNA RADOME" -> individual calibrations
    std::size_t individuals_ = 0, satellites_ = 0;
};

}  // namespace qelvan
