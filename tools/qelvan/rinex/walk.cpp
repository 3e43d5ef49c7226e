#include "rinex/walk.h"

#include "files/checked_write.h"
#include "files/interrupt.h"
#include "rinex/rinex_header.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace qelvan {

namespace fs = std::filesystem;

namespace {

FileReport Pending(std::string path) {
    FileReport f;
    f.path = std::move(path);
    return f;
}

FileReport Failed(std::string path, const std::string& why) {
    FileReport f = Pending(std::move(path));
    f.status = "error";
    f.header.error = why;
    return f;
}

// A file the walk found: its path, and why it cannot be read ("" when it
// can). Light, so that the walk's sort moves little.
struct Found {
    std::string path;
    std::string error;
    bool regular = false;  // the folder listing said a regular file, not a link
};

// The observation files under root, and an error for each folder or entry
// on the way that cannot be read. Links to folders are not followed.
// unread: the files whose names are compressed observation file names in a
// form not read here; stale: the tool's temporary files no write has open.
// Stops early on an interrupt.
void WalkFolder(const fs::path& root, std::vector<Found>* out, std::vector<std::string>* unread,
                std::vector<std::string>* stale) {
    std::vector<fs::path> folders{root};
    while (!folders.empty() && InterruptSignal() == 0) {
        const fs::path folder = std::move(folders.back());
        folders.pop_back();
        std::error_code ec;
        fs::directory_iterator it(folder, ec), end;
        if (!ec) MarkFolderLookedAt(folder.string());
        for (; !ec && it != end && InterruptSignal() == 0; it.increment(ec)) {
            const fs::path& path = it->path();
            // The entry's type as the folder listing gives it, where it does,
            // saves a look at each file; a link is looked at through.
            std::error_code typeEc;
            const bool link = it->is_symlink(typeEc);
            if (!link && it->is_directory(typeEc)) {
                folders.push_back(path);
                continue;
            }
            const std::string name = path.filename().string();
            if (!IsObservationFileName(name)) {
                if (HasUnreadCompression(name)) unread->push_back(path.string());
                else if (IsTemporaryName(name) && IsStaleTemporary(path.string())) stale->push_back(path.string());
                continue;
            }
            if (!link && !typeEc && it->is_regular_file(typeEc)) {
                out->push_back({path.string(), "", true});
                continue;
            }
            const fs::file_status st = fs::status(path, typeEc);
            if (!typeEc && !fs::exists(st)) typeEc = std::make_error_code(std::errc::no_such_file_or_directory);
            if (typeEc)
                out->push_back({path.string(), "cannot read it: " + typeEc.message()});
            else if (fs::is_regular_file(st))
                out->push_back({path.string(), ""});
            else if (!fs::is_directory(st))
                out->push_back({path.string(), "not a regular file"});
        }
        if (ec) out->push_back({folder.string(), "cannot read the folder: " + ec.message()});
    }
}

}  // namespace

std::vector<FileReport> CollectFiles(const std::vector<std::string>& paths, std::vector<std::string>* unread,
                                     std::vector<std::string>* stale) {
    std::vector<FileReport> files;
    std::vector<Found> found;
    for (const std::string& path : paths) {
        if (path == "-") {  // standard input: one file
            files.push_back(Pending(path));
            continue;
        }
        std::error_code ec;
        const fs::file_status st = fs::status(path, ec);
        if (ec || !fs::exists(st)) {
            files.push_back(Failed(path, "no such file or folder"));
            continue;
        }
        if (!fs::is_directory(st)) {
            files.push_back(Pending(path));
            continue;
        }
        found.clear();
        WalkFolder(path, &found, unread, stale);
        std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.path < b.path; });
        files.reserve(files.size() + found.size());
        for (Found& f : found) {
            files.push_back(f.error.empty() ? Pending(std::move(f.path)) : Failed(std::move(f.path), f.error));
            files.back().walkedRegular = f.regular;
            files.back().root = path;
        }
    }
    std::sort(unread->begin(), unread->end());
    std::sort(stale->begin(), stale->end());
    return files;
}

}  // namespace qelvan
