// A header's fields against the site-log blocks in force over the file's
// span, field by field as the header fields table gives them, and the
// writes that mend the header from the log.
#pragma once

#include "rinex/header_fields.h"
#include "rinex/span.h"
#include "sitelog/sitelog.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelvan {

struct FieldDifference {
    const HeaderField* field;
    std::string header;   // as the header holds it, trimmed; "" when its line is missing
    std::string sitelog;  // as the log gives it (numbers: "up east north", F.4)
};

struct FieldComparison {
    std::optional<sitelog::ReceiverBlock> receiver;  // the blocks in force
    std::optional<sitelog::AntennaBlock> antenna;
    std::vector<FieldDifference> differences;
    bool agrees = false;        // both blocks in force over the span and no field differs
    bool changedInside = false; // a block was installed or removed inside the span: nothing is mended
    std::string note;           // why a block is missing, or when it changed
};

using TypeRelation = std::function<sitelog::Resolution(const std::string& headerType, const std::string& logType)>;

// Compares headerText (the header's lines) with a usable log's blocks in
// force at the span's first epoch, when no receiver or antenna block is
// installed or removed after it up to its last. Blanks around values do not
// count; a log value empty or a placeholder is not compared; a log text
// longer than its field agrees when the part that fits does; numbers agree
// within 0.0001 m; receiver types by relate.
FieldComparison CompareFields(const sitelog::SiteLog& log, std::string_view headerText,
                              const FileSpan& span, const TypeRelation& relate);

// The comparison in the site-log component's form, for its JSON.
sitelog::Comparison AsSiteLogComparison(const FieldComparison& c);

// The writes that mend each difference of a field among fields with the
// log's value; a receiver type is written as receiverName gives it.
// Nothing when the blocks changed inside the span. *error names the field
// whose value does not fit its columns (then no write is given).
std::vector<FieldWrite> LogWrites(const FieldComparison& c, const std::vector<FieldId>& fields,
                                  const std::function<std::string(const std::string&)>& receiverName,
                                  std::string* error);

// One write per field: the writes of each list in turn, less those that
// share a field with a write of a list before it.
std::vector<FieldWrite> EachFieldOnce(const std::vector<std::vector<FieldWrite>>& byPrecedence);

}  // namespace qelvan
