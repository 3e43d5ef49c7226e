// What the loader reads the catalogue through, and what it tells an
// observer it made of each read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qel {

// What the loader reads the file through. ReadString answers as
// GetPrivateProfileStringA(section, key, def, out, size, file) does: the
// value, or def when the key is missing, cut to size - 1 characters and
// terminated; it returns the characters written. ReadInt answers as
// GetPrivateProfileIntA(section, key, def, file).
class ProfileSource {
public:
    virtual int ReadString(const char* section, const char* key, const char* def, char* out,
                           int size) = 0;
    virtual unsigned ReadInt(const char* section, const char* key, int def) = 0;
    // Which section a read of section finds, as a text: reads of two names
    // with the same text are answered from the same lines.
    virtual std::string SectionIdentity(const char* section) = 0;
    // The same as a number: equal for two names read from the same lines,
    // 0 when there is no such section; -1 when the source cannot number
    // its sections, and the loader then asks SectionIdentity.
    virtual long SectionNumber(const char*) { return -1; }
    // The reads that follow, until the next call, name section through this
    // very pointer whenever they read it, and its text does not change
    // meanwhile; null ends that. A source may then find the section once.
    virtual void HoldSection(const char*) {}
    // names <- the key names of that section as reads match them, or false
    // when the source cannot list them cheaply; the loader then reads every
    // row and alias key. Asked once per section, by the first receiver read
    // from it. The names last as long as the source's reads.
    virtual bool KeyNames(const char* section, std::vector<std::string_view>& names) = 0;

protected:
    ~ProfileSource() = default;
};

// Where the value of a read went. Every read the loader makes is followed
// by one report of what it made of it. Alias and row keys that KeyNames
// shows to be absent are not read by the first receiver read from their
// section; the later ones read every row key and no alias key, sharing
// the first one's aliases. A receiver's row
// key that reads empty is reported as Row with amount -1; the row then
// comes from "Unknown", as for a row key not read, and "Unknown"'s row key
// is read (and reported) once per load.
enum class Field {
    ReceiverName,      // a list entry of the receiver list: cut to the name field
    ReceiverListEnd,   // the read that ends the receiver list
    Id,                // "RxId", low 16 bits
    OldId,             // "OldRxId", low 16 bits
    AliasCount,        // "AliasN", low 16 bits
    Manufacturer,      // read straight into the manufacturer field
    L2,                // amount: 1 when the flag is set
    Enabled,           // amount: 1 when the flag is set
    Parms,             // amount: number tokens taken
    Row,               // one of the ten row keys; amount: tokens taken, -1 when empty
    RowFromUnknown,    // a row key of "Unknown"; amount: tokens taken, -1 for empty
    NgsCode,           // cut to the Blue Book NGS code
    BlueBookMaker,     // upper-cased, cut to the Blue Book manufacturer
    BlueBookModel,     // upper-cased, cut to the Blue Book model
    BlueBookType,      // upper-cased, cut to the Blue Book type
    Alias,             // an alias key's value, cut to the alias text
    AliasSkipped,      // an alias key whose value is the end mark: no alias
    Home,              // "Corvane", low 16 bits
    ManufacturerName,  // a list entry of the manufacturer list: cut to the name field
    ManufacturerListEnd,
};

// Told, after each read, what the loader made of it: the field and, for a
// cut value, the bytes kept; for a number list the tokens taken; for a
// flag whether it is set; for an integer the value stored.
class LoadObserver {
public:
    virtual void Took(Field field, int amount) = 0;

protected:
    ~LoadObserver() = default;
};

}  // namespace qel
