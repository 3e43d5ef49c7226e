// "qelvan import-igs": a receiver.ini of the IGS standard receiver names,
// written fresh or added to an existing catalogue.
#pragma once

#include "command.h"
#include "igs/igs_table.h"

#include <string>

namespace qelvan {

struct ImportOptions {
    std::string table;   // the IGS table
    std::string output;  // the file to write
    std::string into;    // empty, or the catalogue to add to
    bool force = false;  // write over an existing output
};

int ImportIgs(const Context& ctx, const ImportOptions& options);

// The catalogue text, for the given table: one receiver per standard name,
// ids from 1 in table order, makers with ids from 1. tableName is what the
// heading comment calls the table.
std::string IgsCatalogue(const IgsTable& table, const std::string& tableName);

}  // namespace qelvan
