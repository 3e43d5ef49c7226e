// One run of the library's loader over a file held by the portable reader,
// with the record of every read it made and of what it made of each.
#pragma once

#include "catalogue/records.h"
#include "catalogue/source.h"
#include "ini/profile_reader.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qel {
struct LoadTexts;
}

namespace qelvan {

// One profile read of the loader. The texts are held by the record.
struct ProfileRead {
    const std::string* section = nullptr;
    const std::string* key = nullptr;
    const std::string* def = nullptr;    // string reads; the default as text for integer reads
    const std::string* value = nullptr;  // string reads: the text returned
    int size = 0;                        // string reads: the buffer's size; 0 for integer reads
    unsigned number = 0;                 // integer reads: the value returned
    int line = 0;  // the line the value came from; 0 when the default was returned
    qel::Field field = qel::Field::ReceiverName;
    int amount = 0;  // what the loader reported with the field
};

// The loader's texts, from the list the library's string table is made of.
const qel::LoadTexts& LoaderTexts();

class LoadRecord final : private qel::ProfileSource, private qel::LoadObserver {
public:
    // Runs LoadReceivers and LoadManufacturers over file, which must
    // outlive the record, and links the receivers as LinkManufacturers
    // does. The record owns the catalogue the loader builds.
    explicit LoadRecord(const qel::ProfileFile& file);
    ~LoadRecord();
    LoadRecord(const LoadRecord&) = delete;
    LoadRecord& operator=(const LoadRecord&) = delete;

    const std::vector<ProfileRead>& Reads() const { return reads_; }
    // What the loader built.
    const qel::Catalogue& Built() const { return catalogue_; }
    const qel::ReceiverRecord* Receivers() const { return catalogue_.receivers; }
    const qel::ManufacturerNode* Manufacturers() const { return catalogue_.manufacturers; }
    short Home() const { return catalogue_.homeManufacturerId; }
    // Whether the link found the receiver's manufacturer.
    bool Linked(const qel::ReceiverRecord* r) const { return linked_.count(r) != 0; }

    // The last read of key in section, by the texts the loader passed; null
    // when it made none.
    const ProfileRead* Find(const std::string& section, const std::string& key) const;
    // Whether a read took its value from that line.
    bool LineRead(int line) const { return linesRead_.count(line) != 0; }

private:
    int ReadString(const char* section, const char* key, const char* def, char* out,
                   int size) override;
    unsigned ReadInt(const char* section, const char* key, int def) override;
    // Sections by the reader's own number, as the library's session has them.
    std::string SectionIdentity(const char* section) override;
    // None: the loader then reads every alias key below AliasN, so that the
    // record shows which are missing.
    bool KeyNames(const char*, std::vector<std::string_view>&) override { return false; }
    void Took(qel::Field field, int amount) override;

    const std::string* Text(std::string text) { return &*texts_.insert(std::move(text)).first; }
    ProfileRead& Log(const char* section, const char* key);
    void Link();

    const qel::ProfileFile& file_;
    qel::Catalogue catalogue_;  // lists only: the checker builds no index
    std::unordered_set<std::string> texts_;  // every text of the record, once
    std::vector<ProfileRead> reads_;
    std::unordered_map<std::string, std::size_t> last_;  // section '\n' key -> read
    std::unordered_set<int> linesRead_;
    std::unordered_set<const qel::ReceiverRecord*> linked_;
};

// What the loader made of one receiver, as the checker sees it.
struct ReceiverView {
    ReceiverEntry entry;
    ExtendedObsParms extended;
    BlueBookEntry blueBook;
    bool rowGiven = false;  // some row came from the file
    std::string nameKey;
    std::vector<AliasEntry> aliases;
    std::vector<std::string> aliasKeys;
};

// Every receiver the loader builds from file, in list order.
std::vector<ReceiverView> ViewReceivers(const qel::ProfileFile& file);

}  // namespace qelvan
