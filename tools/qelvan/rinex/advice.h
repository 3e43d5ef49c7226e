// What the rinex command advises for the receiver types it does not find:
// the receiver a type is surely another spelling of, the aliases to add,
// once per receiver, and otherwise the command line of a new receiver.
#pragma once

#include "rinex/convincing.h"
#include "rinex/resolve.h"
#include "qelvan32.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <optional>
#include <string>
#include <vector>

namespace qelvan {

// How the library answers one receiver type; when it finds none, the
// receiver the type is surely another spelling of.
struct Resolution : TypeResolution {
    std::optional<ReceiverEntry> convincing;
};

// The receivers of the loaded catalogue, read once for the convincing rule
// by whichever thread asks first.
class KnownCatalogue {
public:
    const std::vector<ReceiverEntry>& Entries() { return Load().entries; }
    const std::vector<KnownReceiver>& Known() { return Load().known; }
    // Forgets what was read, after the catalogue changed; not while other
    // threads use it.
    void Reset() { loaded_.reset(); }

private:
    struct Lists {
        std::vector<ReceiverEntry> entries;
        std::vector<KnownReceiver> known;
    };
    const Lists& Load();
    std::mutex mutex_;
    std::optional<Lists> loaded_;
};

// The type resolved as a host resolves it and, when not found and not
// blank, by the convincing rule against the catalogue's receivers.
Resolution Resolve(const std::string& type, KnownCatalogue& catalogue);

// Each distinct type resolved once, by whichever thread asks first: the
// threads reading files resolve what they read (the nearest names are the
// costly part) while the reporting thread takes the results. A reference
// stays valid until Reset; what it holds is the caller's from then on.
class Resolutions {
public:
    explicit Resolutions(KnownCatalogue& catalogue) : catalogue_(catalogue) {}
    // Waits while another thread resolves the same type; what Resolve threw
    // there is thrown here too.
    Resolution& Get(const std::string& type);
    // Forgets every resolution and what the catalogue read, after the
    // catalogue changed; not while other threads use it.
    void Reset();

private:
    struct Slot {
        Resolution resolution;
        bool ready = false;
        std::exception_ptr failed;
    };
    KnownCatalogue& catalogue_;
    std::shared_mutex mutex_;
    std::condition_variable_any ready_;
    std::map<std::string, std::unique_ptr<Slot>> slots_;
};

// Why no alias can be made of the type, or "".
std::string NoAliasReason(const std::string& type);

// Each distinct type, with the files and markers that name it.
struct TypeReport {
    std::string type;
    const Resolution* resolution = nullptr;
    int files = 0;
    std::vector<std::string> markers;
};

// The aliases to add to one receiver: the convincing types, each alias key once.
struct AliasGroup {
    ReceiverEntry receiver;
    std::vector<std::string> aliases;
};

// The convincing types of a run grouped by receiver, each alias key once.
std::vector<AliasGroup> AliasGroups(const std::vector<TypeReport>& types);

// The advice for the types not found, once per type, and the lines that add
// the convincing ones as aliases, once per receiver; "" when every type was
// found.
std::string AdviceText(const std::vector<TypeReport>& types, const std::string& dir);

// What to do about a type not found: null when nothing can name it.
nlohmann::ordered_json AdviceJson(const std::string& type, const Resolution& r, const std::string& dir);

}  // namespace qelvan
