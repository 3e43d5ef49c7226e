// "qelvan rinex": which files a run reads, and in which order; the folders
// listed and the files read on a pool of threads as the walk finds them.
#pragma once

#include "rinex/file_report.h"

#include <functional>
#include <string>
#include <vector>

namespace qelvan {

// What a walk finds beside the files it reads, each list sorted.
struct WalkAside {
    // The files whose names are compressed observation file names in a
    // form not read here.
    std::vector<std::string> unread;
    // The tool's own temporary files that no write has open (left by a run
    // that was killed).
    std::vector<std::string> stale;
};

// The walk's order: each path given in turn, and under a folder its
// observation files by path (a folder's files where its name followed by
// the path separator sorts among its neighbours' names); "-" is standard
// input. A path not there, or a folder or entry of the walk that cannot be
// read, is a file whose status is "error"; a folder that cannot be read
// comes before what of it was read. Links to folders are not followed.
//
// WalkInOrder runs read(f) for each file found, on up to jobs threads as
// soon as its folder is listed (read must be safe to run for different
// files at once; it is not run for an error), and take(f) on the calling
// thread for each file in the walk's order, the calling thread listing and
// reading too while what it waits for is not ready. take returning false,
// or an interrupt, stops the walk. Reads run no more than
// kItemsAheadPerJob times the threads ahead of take. What read or take
// throws stops the walk and is thrown on from here. Each folder listed is
// marked looked at for stale temporary files (files/checked_write.h).
void WalkInOrder(const std::vector<std::string>& paths, int jobs, const std::function<void(FileReport&)>& read,
                 const std::function<bool(FileReport&)>& take, WalkAside* aside);

// The files of the walk, listed on up to jobs threads and none read, in the
// walk's order; *aside as WalkInOrder gives it.
std::vector<FileReport> CollectFiles(const std::vector<std::string>& paths, int jobs, WalkAside* aside);

}  // namespace qelvan
