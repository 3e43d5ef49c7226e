/*
 * Turns paths into parsed logs, choosing the XML or the text reader by the content and not by the
 * file's name. A file that cannot be used still yields a log, with an error finding, so one bad
 * file does not stop a folder. The folder reader collects and sorts the names, then lets several
 * threads claim indexes from a shared counter, each storing its result at the index of its path.
 * The results are handed over only after the threads have been joined.
 */
#include "sitelog/load.h"

#include "base/ascii.h"
#include "sitelog/geodesyml.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <exception>
#include <fstream>
#include <thread>

namespace qelvan::sitelog {

namespace fs = std::filesystem;

namespace {

SiteLog Unreadable(const std::string& path, const std::string& why) {
    SiteLog log;
    log.path = path;
    log.findings.push_back({true, 0, why, "unreadable"});
    return log;
}

bool IsLogName(const std::string& name) {
    // A file named just ".log" or ".xml" is not taken.
    if (name.size() <= 4) return false;
    const std::string tail = name.substr(name.size() - 4);
    return qel::EqualFolded(tail, ".log") || qel::EqualFolded(tail, ".xml");
}

}  // namespace

SiteLog LoadSiteLog(const std::string& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) return Unreadable(path, "no such file");
    if (fs::is_directory(st)) return Unreadable(path, "a folder, not a site log");
    // Opened, a FIFO or a device could block the read for ever.
    if (!fs::is_regular_file(st)) return Unreadable(path, "not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Unreadable(path, std::string("cannot read it: ") + std::strerror(errno));
    // Read in pieces up to one byte more than a log can hold, which tells a
    // larger file: a log is tens of kilobytes, the limit megabytes.
    std::string bytes;
    char piece[65536];
    while (bytes.size() <= kMaxSiteLogBytes && in) {
        // The loop condition keeps the size at or below the limit, so at least one byte is asked
        // for and the subtraction cannot wrap.
        in.read(piece, static_cast<std::streamsize>(std::min(sizeof piece, kMaxSiteLogBytes + 1 - bytes.size())));
        // The last read usually comes up short and sets the stream's fail state, so its bytes are
        // added before the loop tests the stream.
        bytes.append(piece, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) return Unreadable(path, "cannot read it: a read error");
    if (bytes.size() > kMaxSiteLogBytes)
        return Unreadable(path, "not an IGS site log: larger than the " + std::to_string(kMaxSiteLogBytes) +
                                    " bytes a site log could hold");
    return LooksLikeXml(bytes) ? ParseGeodesyMl(bytes, path) : ParseSiteLog(bytes, path);
}

bool LoadSiteLogFolder(const std::string& dir, std::vector<SiteLog>* logs, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        *error = "--sitelogs " + dir + ": " + (ec || !fs::exists(dir, ec) ? "no such folder" : "not a folder");
        return false;
    }
    std::vector<std::string> paths;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        // An entry whose type cannot be read is kept, and LoadSiteLog then reports what is wrong
        // with it.
        if (IsLogName(it->path().filename().string()) && !fs::is_directory(it->status(typeEc)))
            paths.push_back(it->path().string());
    }
    if (ec) {
        *error = "--sitelogs " + dir + ": cannot read the folder: " + ec.message();
        return false;
    }
    // A directory is listed in no fixed order; sorting makes the result repeatable.
    std::sort(paths.begin(), paths.end());
    // A network's folder holds hundreds of logs: they are read on a few
    // threads, each into its place.
    std::vector<SiteLog> read(paths.size());
    // Each increment hands out an index once, so no two threads write the same element.
    std::atomic<std::size_t> next{0};
    std::exception_ptr failed;
    std::atomic<bool> stop{false};
    auto work = [&] {
        for (std::size_t i; !stop && (i = next++) < paths.size();) {
            try {
                read[i] = LoadSiteLog(paths[i]);
            } catch (...) {
                // Only the first thread to fail stores its exception. It is read after the joins,
                // and the others stop before their next file.
                if (!stop.exchange(true)) failed = std::current_exception();
            }
        }
    };
    // One thread for every 16 logs begun: 40 logs allow (40 + 15) / 16 = 3, the calling thread
    // included.
    const std::size_t threads =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), (paths.size() + 15) / 16);
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    if (failed) std::rethrow_exception(failed);
    for (SiteLog& log : read) logs->push_back(std::move(log));
    return true;
}

std::string FirstError(const SiteLog& log) {
    for (const Finding& f : log.findings)
        if (f.error) return FindingText(f);
    return {};
}

}  // namespace qelvan::sitelog
