// Site logs read from files: one named, or every log of a folder.
#pragma once

#include "sitelog/sitelog.h"

#include <string>
#include <vector>

namespace qelvan::sitelog {

// The log at path: GeodesyML when its bytes are XML, else the IGS text
// form. A file that cannot be read, is not a regular file (a FIFO, a
// device), or is larger than a site log can be, gives a log whose one
// finding is an error saying so; nothing else is opened.
SiteLog LoadSiteLog(const std::string& path);

// The files of dir (not those in folders below) whose names end in ".log"
// or ".xml", in any case, in name order, each read as LoadSiteLog reads it. False with
// *error set when dir is not a folder that can be read.
bool LoadSiteLogFolder(const std::string& dir, std::vector<SiteLog>* logs, std::string* error);

// The first error of an unusable log, for a message; empty for a usable one.
std::string FirstError(const SiteLog& log);

}  // namespace qelvan::sitelog
