/*
 * Runs the library's loader over a parsed profile and logs its reads together with what it made of
 * them. The constructor hands the record to the loader as both source and observer: ReadString and
 * ReadInt answer from file_ and add an entry through Log, and Took then marks the newest entry.
 * Linking comes last because it needs both lists. Find and LineRead answer from the log
 * afterwards, and ViewReceivers copies the results out of a record of its own.
 */
#include "check/record.h"

#include "catalogue/loader.h"
#include "catalogue/names.h"
#include "catalogue/strings.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace qelvan {
namespace {

int TableString(void*, int id, char* out, int size) {
    return qel::CompiledTableString(id, out, size);
}

std::string Slot(const char* section, const char* key) {
    return std::string(section) + '\n' + key;
}

}  // namespace

const qel::LoadTexts& LoaderTexts() {
    static const qel::LoadTexts texts(TableString, nullptr);
    return texts;
}

LoadRecord::LoadRecord(const qel::ProfileFile& file) : file_(file) {
    try {
        qel::LoadReceivers(catalogue_, LoaderTexts(), *this, this);
        qel::LoadManufacturers(catalogue_, LoaderTexts(), *this, this);
        Link();
    } catch (...) {  // out of memory: the lists go with the record
        // The destructor does not run when a constructor throws, so the lists must be freed here.
        qel::FreeReceivers(catalogue_);
        qel::FreeManufacturers(catalogue_);
        throw;
    }
}

// The library's links, remembering which receivers got one.
void LoadRecord::Link() {
    qel::LinkManufacturers(catalogue_, [this](qel::ReceiverRecord& r) { linked_.insert(&r); });
}

LoadRecord::~LoadRecord() {
    qel::FreeReceivers(catalogue_);
    qel::FreeManufacturers(catalogue_);
}

const ProfileRead* LoadRecord::Find(const std::string& section, const std::string& key) const {
    const auto it = last_.find(section + '\n' + key);
    return it == last_.end() ? nullptr : &reads_[it->second];
}

ProfileRead& LoadRecord::Log(const char* section, const char* key) {
    ProfileRead read;
    read.section = Text(section);
    read.key = Text(key);
    const qel::ProfileFile::Entry* e = file_.FindEntry(section, key);
    // A key without '=' counts as not given, and its line stays 0.
    if (e != nullptr && e->hasValue) {
        read.line = e->line;
        linesRead_.insert(e->line);
    }
    // Keeps an index, not a pointer, because reads_ moves as it grows. A repeated read replaces
    // the earlier one here, though both stay in the log.
    last_[Slot(section, key)] = reads_.size();
    reads_.push_back(read);
    return reads_.back();
}

int LoadRecord::ReadString(const char* section, const char* key, const char* def, char* out,
                           int size) {
    const int n = file_.GetString(section, key, def, out, size);
    ProfileRead& read = Log(section, key);
    read.def = Text(def);
    read.size = size;
    // Copied at once, since the buffer belongs to the caller.
    read.value = Text(std::string(out, static_cast<std::size_t>(n)));
    return n;
}

unsigned LoadRecord::ReadInt(const char* section, const char* key, int def) {
    const unsigned n = file_.GetInt(section, key, def);
    ProfileRead& read = Log(section, key);
    read.def = Text(std::to_string(def));
    read.number = n;
    return n;
}

std::string LoadRecord::SectionIdentity(const char* section) {
    return std::to_string(file_.SectionNumber(section));
}

void LoadRecord::Took(qel::Field field, int amount) {
    // Relies on a read having been logged before it.
    reads_.back().field = field;
    reads_.back().amount = amount;
}

std::vector<ReceiverView> ViewReceivers(const qel::ProfileFile& file) {
    // The record frees its catalogue on return, so the views must hold copies.
    const LoadRecord record(file);
    std::vector<ReceiverView> views;
    for (const qel::ReceiverRecord* r = record.Receivers(); r != nullptr; r = r->next) {
        ReceiverView v;
        v.entry = r->entry;
        v.rowGiven = qel::ExtendedRows(record.Built(), *r, v.extended);
        v.blueBook = r->blueBook;
        v.nameKey = r->nameKey;
        for (const qel::AliasNode* a = r->aliases; a != nullptr; a = a->next) {
            v.aliases.push_back(a->entry);
            v.aliasKeys.push_back(a->key());
        }
        views.push_back(std::move(v));
    }
    return views;
}

}  // namespace qelvan
