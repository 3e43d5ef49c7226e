// The walk is a tree of folders built by the pool as it lists them: each
// folder's entries sorted when it is listed, each entry's place in the
// walk's order its index at every depth (its key). Listing a folder and
// reading a file are tasks on one queue shared by the threads, the task
// first in the walk's order taken first, so that the work stays close to
// the file the calling thread reports next. The calling thread goes down
// the tree in order, taking each file once it is read.
#include "rinex/walk.h"

#include "files/checked_write.h"
#include "files/interrupt.h"
#include "rinex/ordered_pool.h"
#include "rinex/rinex_header.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <queue>
#include <system_error>
#include <thread>
#include <utility>

namespace qelvan {

namespace fs = std::filesystem;

namespace {

FileReport Pending(std::string path, std::string root = "") {
    FileReport f;
    f.path = std::move(path);
    f.root = std::move(root);
    return f;
}

FileReport Failed(std::string path, const std::string& why, std::string root = "") {
    FileReport f = Pending(std::move(path), std::move(root));
    f.status = "error";
    f.header.error = why;
    return f;
}

using Key = std::vector<std::uint32_t>;  // a place in the walk's order

struct Folder;

// One place in a folder's order: a file, or a folder below it.
struct Item {
    FileReport file;                 // of a file
    std::unique_ptr<Folder> folder;  // of a folder
    std::atomic<bool> ready{false};  // a file read, a folder listed: what it holds is then there
    bool read = false;               // a file the pool reads (not an error)
};

struct Folder {
    fs::path path;
    std::string root;  // the path given it was found under
    Key key;
    std::string error;        // why it could not be read; its items are what was
    std::vector<Item> items;  // in the walk's order, once listed
};

constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

// A folder's entry as the listing finds it, before its place is known.
struct Entry {
    std::string order;  // its name, followed by the separator for a folder: a path's order
    fs::path path;
    bool folder = false;
    bool regular = false;  // the listing said a regular file, not a link
    std::string error;
};

// Lists folder into its items in the walk's order; aside gets what it
// finds beside them.
void List(Folder& folder, WalkAside* aside) {
    std::vector<Entry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder.path, ec), end;
    if (!ec) MarkFolderLookedAt(folder.path.string());
    for (; !ec && it != end && InterruptSignal() == 0; it.increment(ec)) {
        const fs::path& path = it->path();
        std::string name = path.filename().string();
        // The entry's type as the folder listing gives it, where it does,
        // saves a look at each file; a link is looked at through.
        std::error_code typeEc;
        const bool link = it->is_symlink(typeEc);
        if (!link && it->is_directory(typeEc)) {
            entries.push_back({name + kSeparator, path, true, false, ""});
            continue;
        }
        if (!IsObservationFileName(name)) {
            if (HasUnreadCompression(name))
                aside->unread.push_back(path.string());
            else if (IsTemporaryName(name) && IsStaleTemporary(path.string()))
                aside->stale.push_back(path.string());
            continue;
        }
        if (!link && !typeEc && it->is_regular_file(typeEc)) {
            entries.push_back({std::move(name), path, false, true, ""});
            continue;
        }
        const fs::file_status st = fs::status(path, typeEc);
        if (!typeEc && !fs::exists(st)) typeEc = std::make_error_code(std::errc::no_such_file_or_directory);
        if (typeEc)
            entries.push_back({std::move(name), path, false, false, "cannot read it: " + typeEc.message()});
        else if (fs::is_regular_file(st))
            entries.push_back({std::move(name), path, false, false, ""});
        else if (!fs::is_directory(st))
            entries.push_back({std::move(name), path, false, false, "not a regular file"});
    }
    if (ec) folder.error = "cannot read the folder: " + ec.message();
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
    folder.items = std::vector<Item>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry& e = entries[i];
        Item& item = folder.items[i];
        if (e.folder) {
            item.folder = std::make_unique<Folder>();
            item.folder->path = std::move(e.path);
            item.folder->root = folder.root;
            item.folder->key = folder.key;
            item.folder->key.push_back(static_cast<std::uint32_t>(i));
            continue;
        }
        item.file = e.error.empty() ? Pending(e.path.string(), folder.root) : Failed(e.path.string(), e.error, folder.root);
        item.file.walkedRegular = e.regular;
        item.read = e.error.empty();
    }
}

class Walker {
public:
    Walker(const std::vector<std::string>& paths, int jobs, const std::function<void(FileReport&)>& read,
           const std::function<bool(FileReport&)>& take)
        : jobs_(std::max(jobs, 1)), window_(static_cast<std::size_t>(jobs_) * kItemsAheadPerJob), read_(read),
          take_(take) {
        root_.items = std::vector<Item>(paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const std::string& path = paths[i];
            Item& item = root_.items[i];
            std::error_code ec;
            const fs::file_status st = path == "-" ? fs::file_status() : fs::status(path, ec);
            if (path != "-" && (ec || !fs::exists(st))) {
                item.file = Failed(path, "no such file or folder");
            } else if (path != "-" && fs::is_directory(st)) {
                item.folder = std::make_unique<Folder>();
                item.folder->path = path;
                item.folder->root = path;
                item.folder->key = {static_cast<std::uint32_t>(i)};
            } else {
                item.file = Pending(path);  // standard input, or a file named
                item.read = true;
            }
        }
        root_.key = {};
        Queue(root_);
    }

    WalkAside Run() {
        std::vector<std::thread> pool;
        for (int t = 1; t < jobs_; ++t) pool.emplace_back([this] { Work(); });
        std::exception_ptr failure;
        try {
            Consume();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            work_.notify_all();
        }
        for (std::thread& t : pool) t.join();
        if (!failure) failure = failure_;
        if (failure) std::rethrow_exception(failure);
        std::sort(aside_.unread.begin(), aside_.unread.end());
        std::sort(aside_.stale.begin(), aside_.stale.end());
        return std::move(aside_);
    }

private:
    struct Task {
        Key key;
        Folder* parent;
        std::size_t index;  // of the item in parent
        bool list;          // a folder to list, else a file to read
    };
    struct Later {
        bool operator()(const Task& a, const Task& b) const { return a.key > b.key; }
    };

    // Queues the tasks of a folder just listed; under the lock.
    void Queue(Folder& folder) {
        std::size_t queued = 0;
        for (std::size_t i = 0; i < folder.items.size(); ++i) {
            Item& item = folder.items[i];
            if (item.folder) {
                queue_.push({item.folder->key, &folder, i, true});
            } else if (item.read && read_) {
                Key key = folder.key;
                key.push_back(static_cast<std::uint32_t>(i));
                queue_.push({std::move(key), &folder, i, false});
            } else {
                item.ready = true;
                continue;
            }
            ++queued;
        }
        for (std::size_t i = 0; i < queued && i < static_cast<std::size_t>(idle_); ++i) work_.notify_one();
    }

    // The task to do next, when there is one that may begin; under the lock.
    // A file is read only within the window ahead of take, unless take
    // waits for it or for what comes after it.
    bool Pop(Task* task) {
        if (queue_.empty()) return false;
        const Task& top = queue_.top();
        if (!top.list && ahead_ >= window_ && !(awaited_ && top.key <= *awaited_)) return false;
        *task = queue_.top();
        queue_.pop();
        if (!task->list) ++ahead_;
        ++busy_;
        return true;
    }

    // Does task with the lock released, and publishes what it did.
    void Do(std::unique_lock<std::mutex>& lock, const Task& task) {
        Item& item = task.parent->items[task.index];
        WalkAside aside;
        std::exception_ptr failure;
        lock.unlock();
        try {
            if (task.list)
                List(*item.folder, &aside);
            else
                read_(item.file);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !failure_) failure_ = failure;
        if (failure) stop_ = true;
        for (auto [from, to] : {std::pair{&aside.unread, &aside_.unread}, std::pair{&aside.stale, &aside_.stale}})
            to->insert(to->end(), std::make_move_iterator(from->begin()), std::make_move_iterator(from->end()));
        if (!failure) {  // else never ready: the walk stops before it
            if (task.list) Queue(*item.folder);
            item.ready = true;
        }
        --busy_;
        if (&item == awaitedItem_.load() || stop_) ready_.notify_one();
        if (stop_ || (queue_.empty() && busy_ == 0)) work_.notify_all();  // the walk is over
    }

    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_ && !(queue_.empty() && busy_ == 0)) {
            Task task;
            if (Pop(&task)) {
                Do(lock, task);
                continue;
            }
            ++idle_;
            work_.wait(lock);
            --idle_;
        }
    }

    // Waits until item, at key, is ready, doing the work there is
    // meanwhile; false when the walk stops first.
    bool WaitFor(Item& item, const Key& key) {
        if (item.ready) return true;  // most often, with no lock taken
        std::unique_lock<std::mutex> lock(mutex_);
        while (!item.ready) {
            if (stop_ || InterruptSignal() != 0) return false;
            if (awaited_ != &key) {
                awaited_ = &key;
                awaitedItem_ = &item;
                if (idle_ > 0) work_.notify_all();  // a file held back by the window may be this one
            }
            Task task;
            if (Pop(&task)) {
                Do(lock, task);
                continue;
            }
            ready_.wait_for(lock, std::chrono::milliseconds(50));  // an interrupt wakes no one
        }
        awaited_ = nullptr;
        awaitedItem_ = nullptr;
        return !stop_;
    }

    // A file taken leaves the window; the threads held back by it go on
    // once a quarter of it is free.
    void Taken() {
        if (--ahead_ != window_ - std::max<std::size_t>(window_ / 4, 1)) return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (idle_ > 0) work_.notify_all();
    }

    // Goes down the tree in the walk's order, each file taken once read.
    void Consume() {
        struct Place {
            Folder* folder;
            std::size_t next;
        };
        std::vector<Place> stack{{&root_, 0}};
        Key key;
        while (!stack.empty()) {
            if (InterruptSignal() != 0) return;
            Place& place = stack.back();
            Folder& folder = *place.folder;
            if (place.next == folder.items.size()) {
                std::vector<Item>().swap(folder.items);  // every task of them is done
                stack.pop_back();
                continue;
            }
            Item& item = folder.items[place.next];
            key = folder.key;
            key.push_back(static_cast<std::uint32_t>(place.next));
            ++place.next;
            if (!WaitFor(item, key)) return;
            if (item.folder) {
                Folder* below = item.folder.get();
                if (!below->error.empty()) {
                    FileReport failed = Failed(below->path.string(), below->error, below->root);
                    if (!take_(failed)) return;
                }
                stack.push_back({below, 0});
                continue;
            }
            const bool counted = item.read && read_;
            const bool more = take_(item.file);
            item.file = FileReport();
            if (counted) Taken();
            if (!more) return;
        }
    }

    const int jobs_;
    const std::size_t window_;
    const std::function<void(FileReport&)>& read_;
    const std::function<bool(FileReport&)>& take_;
    Folder root_;  // the paths given

    std::mutex mutex_;  // guards what follows, the items' ready and the trees below them
    std::condition_variable work_, ready_;
    std::priority_queue<Task, std::vector<Task>, Later> queue_;
    std::atomic<std::size_t> ahead_{0};  // files begun and not yet taken; changed under the lock but by Taken
    std::size_t busy_ = 0;   // tasks being done
    int idle_ = 0;           // threads waiting for work
    const Key* awaited_ = nullptr;
    std::atomic<const Item*> awaitedItem_{nullptr};
    bool stop_ = false;
    std::exception_ptr failure_;
    WalkAside aside_;
};

}  // namespace

void WalkInOrder(const std::vector<std::string>& paths, int jobs, const std::function<void(FileReport&)>& read,
                 const std::function<bool(FileReport&)>& take, WalkAside* aside) {
    *aside = Walker(paths, jobs, read, take).Run();
}

std::vector<FileReport> CollectFiles(const std::vector<std::string>& paths, int jobs, WalkAside* aside) {
    std::vector<FileReport> files;
    const std::function<void(FileReport&)> none;
    const std::function<bool(FileReport&)> keep = [&files](FileReport& f) {
        files.push_back(std::move(f));
        return true;
    };
    WalkInOrder(paths, jobs, none, keep, aside);
    return files;
}

}  // namespace qelvan
