// "qelvan rinex": the receivers that RINEX observation files name, resolved
// as a host resolves them.
#pragma once

#include "command.h"

#include <string>
#include <vector>

namespace qelvan {

struct RinexOptions {
    std::string igsTable;   // empty, or the IGS table to tell standard names and codes by
    bool fix = false;       // mend the headers
    std::string outputDir;  // with fix: the folder the mended files go to
    bool inPlace = false;   // with fix: replace each mended file instead
    // empty, or a folder of IGS site logs to check each header's equipment
    // against; a file that disagrees makes the status 1
    std::string siteLogDir;
    // empty, or an ANTEX file to look each header's antenna and radome up
    // in; a file whose pair has no calibration makes the status 1
    std::string antex;
    std::string catalogue;  // the receiver.ini the library read
    std::string dir;        // the --dir given, for the command lines advised
    bool byType = false;    // one row per distinct receiver type
    // Before the report, one edit of the catalogue that adds every type
    // that is surely another spelling of a receiver as its alias; with
    // dryRun (never with fix) the edit is shown as a diff and nothing is
    // written.
    bool addAliases = false;
    bool dryRun = false;
    int jobs = 1;  // files read at once; the report is the same for any number
};

// Reports every file named, and every observation file under each folder
// named; "-" reads one file from standard input (not with fix). A folder
// or entry of the walk that cannot be read is an error of its own. The
// first line names the catalogue; advice for the types not found comes
// once per type at the end. A signal that ends the tool (see
// files/interrupt.h) ends the report after the line being written (a file
// being written is left as it was), with the summary of the files read,
// and returns 128 plus the signal; an output that cannot be written stops
// it too, with the summary on ctx.err. The tool's stale temporary files in
// the folders walked are named in a warning. An edit that
// is refused or fails is said, the files are reported as they resolve, and
// the status is 2.
//
// With fix, each file whose receiver resolves under a type not written as
// the catalogue writes the receiver's name, or (with an IGS table) whose
// radome is out of columns 37-40, is written mended in its own compression:
// under outputDir at its path below the PATH it was found under (never over
// a file there or an input; an outputDir in a folder PATH is refused), or
// in place, where a file marked read-only or of several names is refused
// (files/checked_write.h, InPlaceProblem). A file that needs no change is
// not written.
int ReportRinex(const Context& ctx, const std::vector<std::string>& paths, const RinexOptions& options);

}  // namespace qelvan
