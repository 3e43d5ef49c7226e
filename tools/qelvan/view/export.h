// "qelvan export": the whole catalogue as a host sees it through the
// library's exports, as JSON, CSV or a receiver.ini that loads into the same
// catalogue.
#pragma once

#include "command.h"

#include <string>

namespace qelvan {

// format: "json", "csv" or "ini"; dir: the --dir given, if any.
int ExportCatalogue(const Context& ctx, const std::string& format, const std::string& dir);

}  // namespace qelvan
