// ANTEX files written as the format lays them out: a version line and a
// header, then each antenna from START OF ANTENNA to END OF ANTENNA with its
// TYPE / SERIAL NO line first and a pattern of calibration lines (longer
// than 80 columns, as real files have them) inside.
#pragma once

#include <string>
#include <vector>

namespace qeltest {

// A line: content in columns 1-60, the label in 61-80.
inline std::string AtxLine(std::string content, const std::string& label) {
    content.resize(60, ' ');
    return content + label + "\n";
}

struct AtxEntry {
    std::string antenna;  // columns 1-16
    std::string radome;   // columns 17-20
    std::string serial;   // columns 21-40: blank for a type mean, "G01" for a satellite
    std::string svn;      // columns 41-50, a satellite's
};

inline std::string AtxAntenna(const AtxEntry& e) {
    std::string type = e.antenna;
    type.resize(16, ' ');
    type += e.radome;
    type.resize(20, ' ');
    type += e.serial;
    type.resize(40, ' ');
    type += e.svn;
    std::string text = AtxLine("", "START OF ANTENNA") + AtxLine(type, "TYPE / SERIAL NO") +
                       AtxLine("ROBOT               Geo++ GmbH          1    01-MAR-15", "METH / BY / # / DATE") +
                       AtxLine("     0.0", "DAZI") + AtxLine("     0.0  90.0   5.0", "ZEN1 / ZEN2 / DZEN") +
                       AtxLine("     1", "# OF FREQUENCIES") + AtxLine("   G01", "START OF FREQUENCY") +
                       AtxLine("      0.58     -0.36    155.02", "NORTH / EAST / UP");
    text += "   NOAZI";
    for (int k = 0; k < 19; ++k) text += "   -0.12";
    text += "\n" + AtxLine("   G01", "END OF FREQUENCY") + AtxLine("", "END OF ANTENNA");
    return text;
}

inline std::string AtxFile(const std::vector<AtxEntry>& entries, const std::string& version = "1.4") {
    std::string text = AtxLine("     " + version + "            M", "ANTEX VERSION / SYST") +
                       AtxLine("A", "PCV TYPE / REFANT") + AtxLine("IGS20_2290", "COMMENT") +
                       AtxLine("", "END OF HEADER");
    for (const AtxEntry& e : entries) text += AtxAntenna(e);
    return text;
}

// Type means of LEIAR25.R4 with LEIT and with NONE, TRM57971.00 with NONE
// only, JAVRINGANT_DM with SCIS only, a satellite, and an individual
// calibration of TROSAR25.R4 LEIT.
inline std::vector<AtxEntry> AtxCalibrations() {
    return {{"LEIAR25.R4", "LEIT", "", ""},    {"LEIAR25.R4", "NONE", "", ""},   {"TRM57971.00", "NONE", "", ""},
            {"JAVRINGANT_DM", "SCIS", "", ""}, {"BLOCK IIA", "", "G01", "G032"}, {"TROSAR25.R4", "LEIT", "727259", ""}};
}

}  // namespace qeltest
