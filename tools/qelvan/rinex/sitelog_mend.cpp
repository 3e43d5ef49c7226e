/*
 * Compares a header's fields with the site-log blocks in force at the file's first epoch, and
 * turns the differences into writes. CompareFields does the comparing and records each difference
 * with a pointer to its entry in the field table, so that table must outlive the result. The same
 * result then serves two ends: AsSiteLogComparison reshapes it for reporting, and LogWrites makes
 * writes of the fields asked for. EachFieldOnce merges lists of writes from several sources, an
 * earlier list winning over a later one.
 */
#include "rinex/sitelog_mend.h"

#include "rinex/rinex_header.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace qelvan {

namespace sl = sitelog;

namespace {

std::string TrimmedText(std::string_view s) { return std::string(Trim(s)); }

std::string NumbersText(const std::array<double, 3>& n) {
    char text[96];
    std::snprintf(text, sizeof text, "%.4f %.4f %.4f", n[0], n[1], n[2]);
    return text;
}

// The earliest installation or removal of blocks after first, up to last.
template <typename Block>
std::optional<sl::Seconds> ChangeInside(const std::vector<Block>& blocks, sl::Seconds first, sl::Seconds last) {
    std::optional<sl::Seconds> at;
    auto see = [&](sl::Seconds t) {
        // A change at the first epoch itself is not inside, as it was done when the file began;
        // one at the last epoch is. For a file from 10:00 to 11:00, 10:00 does not count, while
        // 10:01 and 11:00 do.
        if (t > first && t <= last && (!at || t < *at)) at = t;
    };
    for (const Block& b : blocks) {
        see(b.installed.at);
        if (b.removed) see(b.removed->at);
    }
    return at;
}

}  // namespace

// The steps build on each other: without a first epoch nothing can be compared, the blocks are
// picked at that epoch, and the field loop reads its values from the picked blocks. A missing
// block does not stop the comparison, as the other block's fields and the marker number are still
// compared.
FieldComparison CompareFields(const sl::SiteLog& log, std::string_view headerText,
                              const FileSpan& span, const TypeRelation& relate) {
    FieldComparison c;
    if (!span.first) {
        c.note = "the header has no TIME OF FIRST OBS";
        return c;
    }
    const sl::Seconds t = *span.first;
    std::vector<std::string> missing;
    if (const sl::ReceiverBlock* r = sl::ReceiverAt(log, t))
        c.receiver = *r;
    else
        missing.push_back(log.receivers.empty() ? "no receiver block" : "no receiver block in force");
    if (const sl::AntennaBlock* a = sl::AntennaAt(log, t))
        c.antenna = *a;
    else
        missing.push_back(log.antennas.empty() ? "no antenna block" : "no antenna block in force");
    if (!missing.empty()) {
        c.note = missing[0] + (missing.size() > 1 ? " and " + missing[1] : std::string()) + " at " +
                 sl::FormatSeconds(t);
        // Only the kinds of block that are missing are looked at, and the earlier of their first
        // installations is named.
        std::optional<sl::Seconds> first;
        if (!c.receiver && !log.receivers.empty()) first = log.receivers.front().installed.at;
        if (!c.antenna && !log.antennas.empty() && (!first || log.antennas.front().installed.at < *first))
            first = log.antennas.front().installed.at;
        if (first && t < *first) c.note += ", before the first installation (" + sl::FormatSeconds(*first) + ")";
    }
    // Without a last epoch, changes are not looked for. A change found here replaces a note on a
    // missing block.
    if (span.last) {
        const std::optional<sl::Seconds> receiver = ChangeInside(log.receivers, t, *span.last);
        const std::optional<sl::Seconds> antenna = ChangeInside(log.antennas, t, *span.last);
        if (receiver || antenna) {
            // When both changed at the same time, the note names the receiver.
            const bool first = receiver && (!antenna || *receiver <= *antenna);
            c.changedInside = true;
            c.note = std::string(first ? "the receiver" : "the antenna") + " changed at " +
                     sl::FormatSeconds(first ? *receiver : *antenna) + ", inside the file";
        }
    }
    // Each field of the table with the log's value for it.
    const std::array<FieldValue, kFieldCount> values = ReadFields(headerText);
    for (const HeaderField& field : HeaderFields()) {
        std::string logValue;
        std::optional<std::array<double, 3>> logNumbers;
        switch (field.id) {
            // The marker number belongs to the site and not to a block, so it is compared even
            // when neither block is in force. The cases below leave logValue empty without their
            // block, and the loop then skips the field.
            case FieldId::kMarkerNumber: logValue = log.domes; break;
            case FieldId::kReceiverNumber: if (c.receiver) logValue = c.receiver->serial; break;
            case FieldId::kReceiverType: if (c.receiver) logValue = c.receiver->type; break;
            case FieldId::kReceiverVersion: if (c.receiver) logValue = c.receiver->firmware; break;
            case FieldId::kAntennaNumber: if (c.antenna) logValue = c.antenna->serial; break;
            case FieldId::kAntennaType: if (c.antenna) logValue = c.antenna->type; break;
            case FieldId::kAntennaRadome: if (c.antenna) logValue = c.antenna->radome; break;
            case FieldId::kAntennaDelta: break;
        }
        const FieldValue& header = values[static_cast<std::size_t>(field.id)];
        if (field.id == FieldId::kAntennaDelta) {
            if (!c.antenna) continue;
            // Up, east and north: a part the log leaves out is the header's.
            const std::array<std::optional<double>, 3> inLog = {c.antenna->up, c.antenna->east, c.antenna->north};
            const std::optional<std::array<double, 3>> inHeader = ReadNumbers(header.text);
            std::array<double, 3> numbers{};
            bool complete = true;
            for (std::size_t i = 0; i < 3; ++i) {
                // For a log with up 0.0083 alone and a header of 0.0000 0.0000 0.0000, numbers
                // becomes 0.0083 0 0 and the difference reads "0.0083 0.0000 0.0000".
                if (inLog[i])
                    numbers[i] = *inLog[i];
                else if (inHeader)
                    numbers[i] = (*inHeader)[i];
                else
                    complete = false;
            }
            const bool any = inLog[0] || inLog[1] || inLog[2];
            // A log without any of the three parts says nothing to compare. A header that does not
            // read as numbers counts as different only when the log gives all three.
            if (!any || !complete || (inHeader && NumbersAgree(*inHeader, numbers))) continue;
            c.differences.push_back({&field, header.text, NumbersText(numbers)});
            continue;
        }
        const std::string l = TrimmedText(logValue);
        if (l.empty() || l[0] == '(') continue;
        // Only the part that fits the field's width is compared, but the difference keeps the
        // whole text, which LogWrites then passes on to WriteOf.
        const std::string fits = TrimmedText(std::string_view(l).substr(0, std::min(l.size(), field.width)));
        bool same = header.text == fits;
        if (field.id == FieldId::kReceiverType && relate) {
            const sl::Resolution how = relate(header.text, fits);
            // A relation of Same or Different overrules the text; only Unresolved leaves the text
            // comparison standing. Without a relate function the text decides alone.
            same = how == sl::Resolution::Same || (how == sl::Resolution::Unresolved && same);
        }
        if (!same) c.differences.push_back({&field, header.text, l});
    }
    c.agrees = c.receiver && c.antenna && !c.changedInside && c.differences.empty();
    return c;
}

sl::Comparison AsSiteLogComparison(const FieldComparison& c) {
    sl::Comparison s;
    s.receiver = c.receiver;
    s.antenna = c.antenna;
    for (const FieldDifference& d : c.differences) s.differences.push_back({d.field->name, d.header, d.sitelog});
    s.agrees = c.agrees;
    s.note = c.note;
    return s;
}

std::vector<FieldWrite> LogWrites(const FieldComparison& c, const std::vector<FieldId>& fields,
                                  const std::function<std::string(const std::string&)>& receiverName,
                                  std::string* error) {
    std::vector<FieldWrite> writes;
    if (c.changedInside) return writes;
    for (const FieldDifference& d : c.differences) {
        if (std::find(fields.begin(), fields.end(), d.field->id) == fields.end()) continue;
        // A field of a block not in force is not in the differences.
        const std::string value = d.field->id == FieldId::kReceiverType ? receiverName(d.sitelog) : d.sitelog;
        std::optional<FieldWrite> w = WriteOf(*d.field, value, error);
        // One value that cannot be written discards the writes gathered so far, so the header is
        // not mended by half.
        if (!w) return {};
        writes.push_back(std::move(*w));
    }
    return writes;
}

// With a first list that writes the receiver type and a second that writes the receiver type and
// the marker number, the second adds only the marker number.
std::vector<FieldWrite> EachFieldOnce(const std::vector<std::vector<FieldWrite>>& byPrecedence) {
    std::vector<FieldWrite> writes;
    std::set<FieldId> taken;
    for (const std::vector<FieldWrite>& list : byPrecedence) {
        // The fields of this list are held apart until it ends, so two writes within one list may
        // share a field and both stay.
        std::set<FieldId> now;
        for (const FieldWrite& w : list) {
            // A write is dropped whole when even one of its fields is taken, and its other fields
            // go with it.
            if (std::any_of(w.fields.begin(), w.fields.end(), [&](FieldId id) { return taken.count(id) != 0; }))
                continue;
            writes.push_back(w);
            now.insert(w.fields.begin(), w.fields.end());
        }
        taken.insert(now.begin(), now.end());
    }
    return writes;
}

}  // namespace qelvan
