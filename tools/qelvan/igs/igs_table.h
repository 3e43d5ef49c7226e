// The IGS table of standard equipment names (rcvr_ant.tab): its receiver
// sections, the "Previously valid" names it gives for receivers, and its
// antenna and radome codes.
#pragma once

#include <string>
#include <vector>

namespace qelvan {

struct IgsReceiver {
    std::string name;                  // the standard name, as written (at most 20 characters)
    std::string maker;                 // the maker section's heading without "Receivers"/"Rcvrs"
    std::vector<std::string> formerly; // "Previously valid" names that now are this one
};

struct IgsTable {
    std::vector<IgsReceiver> receivers;  // in the table's order
    std::vector<std::string> makers;     // in the order of their sections, each once
    std::string newestChange;            // "17 JUN 2024": the newest date of its change list
    std::vector<std::string> antennas;   // antenna codes ("TRM59800.00"), in the table's order
    std::vector<std::string> radomes;    // radome codes ("SCIS", "NONE"), likewise
};

// Parses the table's text. Returns false with *error set (one line) when the
// text is not such a table or holds no receiver section.
bool ParseIgsTable(const std::string& text, IgsTable* table, std::string* error);

// Reads and parses the table at path.
bool LoadIgsTable(const std::string& path, IgsTable* table, std::string* error);

}  // namespace qelvan
