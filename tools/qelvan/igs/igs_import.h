// "qelvan import-igs": a receiver.ini of the IGS standard receiver names,
// written fresh or added to an existing catalogue.
#pragma once

#include "command.h"
#include "igs/igs_table.h"

#include <string>
#include <vector>

namespace qelvan {

struct ImportOptions {
    std::string table;   // the IGS table
    std::string output;  // the file to write; empty: the catalogue of into itself
    std::string into;    // empty, or the catalogue to add to
    bool force = false;  // write over an existing output
    bool dryRun = false;  // print a unified diff of the output and write nothing
    std::vector<std::string> makers;  // "IGSNAME=OURS": an IGS maker onto a listed one
};

int ImportIgs(const Context& ctx, const ImportOptions& options);

// The catalogue text, for the given table: one receiver per standard name,
// ids from 1 in table order, makers with ids from 1. tableName is what the
// heading comment calls the table.
std::string IgsCatalogue(const IgsTable& table, const std::string& tableName);

}  // namespace qelvan
