// The header fields a site log gives: each one's label, columns and form,
// read from a header and written into it. The comparison with a site log,
// the site-log mend, --fields and --set all go by this one table.
#pragma once

#include "rinex/mend.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelvan {

enum class FieldId {
    kMarkerNumber,
    kReceiverNumber,
    kReceiverType,
    kReceiverVersion,
    kAntennaNumber,
    kAntennaType,
    kAntennaRadome,
    kAntennaDelta,
};

enum class FieldForm {
    kText,     // left-aligned text, blank-padded
    kNumbers,  // three numbers, F14.4 each
};

struct HeaderField {
    FieldId id;
    const char* name;    // "receiver number": in the report; "receiver-number" in --fields and --set
    const char* group;   // "receiver": --fields takes it for all the fields of its group
    const char* label;   // the header line's label
    std::size_t begin;   // the first column, counted from 0
    std::size_t width;
    FieldForm form;
    const char* source;  // where a site log gives it
};

constexpr std::size_t kFieldCount = 8;
const std::array<HeaderField, kFieldCount>& HeaderFields();
const HeaderField& FieldOf(FieldId id);

// The name a field takes in --fields and --set: "receiver-number".
std::string OptionName(const HeaderField& field);

// The fields that LIST names (comma-separated field or group names); an
// empty list is all of them. nullopt with *error naming what is not one.
std::optional<std::vector<FieldId>> ParseFieldList(const std::string& list, std::string* error);

// A value to write: the field's columns, or (for ANT # / TYPE's code and
// radome moved together) a wider span of one line, given with its fields.
struct FieldWrite {
    const char* label;
    std::size_t begin, width;
    std::string value;  // at most width characters; padded with blanks
    std::vector<FieldId> fields;
};

// Whether one of writes writes field.
bool Writes(const std::vector<FieldWrite>& writes, FieldId field);

// A write of field's own columns, value as a site log or --set gives it;
// nullopt with *error when it does not fit them (numbers: three, each
// within F14.4).
std::optional<FieldWrite> WriteOf(const HeaderField& field, const std::string& value, std::string* error);

// What a run writes: the fields --fields names, and the values of --set.
struct FieldChoice {
    std::vector<FieldId> ids;
    std::vector<FieldWrite> sets;
};
// From --fields LIST and each --set FIELD=VALUE (a field's name, once;
// the value checked as WriteOf checks it); false with *error.
bool ChooseFields(const std::string& list, const std::vector<std::string>& sets, FieldChoice* choice,
                  std::string* error);

// The three numbers of a value ("0.1663 0 0", "0.1663,0,0"), nullopt when
// it is not three numbers.
std::optional<std::array<double, 3>> ReadNumbers(std::string_view value);
// Numbers agree when within half a unit of the fourth decimal.
bool NumbersAgree(const std::array<double, 3>& a, const std::array<double, 3>& b);

// A field as the header holds it: present (its line is there) and the
// text of its columns, trimmed.
struct FieldValue {
    bool present = false;
    std::string text;
};
// text: the header's lines (RinexHeader::text, or the whole file's text).
FieldValue ReadField(std::string_view text, const HeaderField& field);
// Every field of the table, in its order, in one reading.
std::array<FieldValue, kFieldCount> ReadFields(std::string_view text);

struct FieldsResult {
    std::vector<HeaderEdit> edits;  // in line order; none: bytes is empty
    std::string bytes;
    std::string error;  // why nothing is written; edits and bytes are then empty
};

// Writes each write into the first line of its label in plain's header,
// changing only those columns; a write equal to what is there is no edit.
// Adjacent writes of one line make one edit. A missing MARKER NUMBER line
// is added after MARKER NAME, a missing ANTENNA: DELTA H/E/N line after
// ANT # / TYPE, each with the line end of the line before; any other line
// missing is an error.
FieldsResult WriteFields(std::string_view plain, const std::vector<FieldWrite>& writes);

}  // namespace qelvan
