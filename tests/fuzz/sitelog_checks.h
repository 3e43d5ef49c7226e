// What the two site log targets ask of a log read from arbitrary bytes:
// its JSON (valid UTF-8, or dump throws), findings of one line, the choice of its station's log,
// the blocks in force at each installation and the comparison with a header
// that holds the equipment in force, which must agree.
#pragma once

#include "fuzz_support.h"
#include "sitelog/sitelog.h"

#include <string>
#include <vector>

namespace fuzz {

// A shorter string, even an empty one, comes back whole.
inline std::string Cut(const std::string& s, std::size_t width) { return s.substr(0, width); }

inline void CheckSiteLog(const qelvan::sitelog::SiteLog& log, const char* target) {
    using namespace qelvan::sitelog;
    auto require = [target](bool ok, const char* what) { Require(ok, target, what); };
    (void)ToJson(log).dump();
    for (const Finding& f : log.findings) {
        (void)ToJson(f).dump();
        require(f.message.find('\n') == std::string::npos, "a finding is one line");
    }
    bool anyError = false;
    for (const Finding& f : log.findings) anyError |= f.error;
    // Findings that are not errors leave the log usable.
    require(log.Usable() == !anyError, "a log is usable when no finding is an error");

    // The vector holds a copy of the log, so the choices below are compared with &logs[0], not
    // with &log.
    const std::vector<SiteLog> logs{log};
    const SiteLog* chosen = ChooseLog(logs, log.station);
    require(log.station.empty() || chosen == &logs[0], "a station's one log is chosen");
    const std::string marker = log.nineCharacterId.empty() ? log.station : log.nineCharacterId;
    const StationChoice choice = ChooseStationLog(logs, marker, "x.23o");
    // The file must find the log only if the log has a station and StationOfFile derives that same
    // station from the marker and file name. Otherwise any choice passes.
    require(log.station.empty() || StationOfFile(marker, "x.23o") != log.station || choice.log == &logs[0],
            "a file of the log's station finds it");
    // The order of dates is promised only for usable logs, so the rest does not apply to others.
    if (!log.Usable()) return;

    for (std::size_t i = 0; i < log.receivers.size(); ++i) {
        const ReceiverBlock& b = log.receivers[i];
        // Equal times pass: a block may be removed at the moment it is installed.
        require(!b.removed || b.removed->at >= b.installed.at, "a usable log removes nothing before it is installed");
        require(i == 0 || log.receivers[i - 1].installed.at <= b.installed.at, "installations go forward in time");
    }
    std::vector<Seconds> moments;
    for (const ReceiverBlock& b : log.receivers) moments.push_back(b.installed.at);
    for (const AntennaBlock& b : log.antennas) moments.push_back(b.installed.at);
    for (Seconds t : moments) {
        const ReceiverBlock* r = ReceiverAt(log, t);
        const AntennaBlock* a = AntennaAt(log, t);
        // The period includes its start and excludes its end: installed at 100 and removed at 200,
        // a receiver is in force at 199 but not at 200. Finding none is allowed, as an antenna may
        // be installed while no receiver is.
        require(!r || (r->installed.at <= t && (!r->removed || t < r->removed->at)),
                "the receiver in force is installed and not removed");
        (void)FormatSeconds(t);
        HeaderEquipment header;
        header.firstObs = t;
        if (r) {
            // The header gets what fits its columns, so Compare has to accept a longer log value
            // cut to that width.
            header.receiverNumber = Cut(r->serial, kHeaderFieldWidth);
            header.receiverType = Cut(r->type, kHeaderFieldWidth);
            header.receiverVersion = Cut(r->firmware, kHeaderFieldWidth);
        }
        if (a) {
            header.antennaNumber = Cut(a->serial, kHeaderFieldWidth);
            header.antennaType = Cut(a->type, kAntennaCodeWidth);
            header.antennaRadome = Cut(a->radome, kRadomeCodeWidth);
        }
        const Comparison c = Compare(log, header);
        (void)ToJson(c, log).dump();
        // Both must be in force: at the installation of an antenna that precedes every receiver, r
        // is null and the comparison must not agree.
        require(c.agrees == (r && a), "a header with the equipment in force agrees with the log");
    }
}

}  // namespace fuzz
