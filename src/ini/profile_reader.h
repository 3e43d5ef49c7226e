// Portable reader for private-profile (INI) files.
//
// It reads a file once into memory, indexes its sections and keys, and then
// answers string and integer reads the way the Windows functions
// GetPrivateProfileStringA and GetPrivateProfileIntA answer them: the same
// default handling, the same trimming, quoting, comments, duplicate rules and
// buffer cuts. The index holds the sections and, for sections too large to
// search line by line, their keys; a read finds its section through the
// index and its key there or in the section's few lines. No read of a
// ProfileFile copies the file or allocates; a Cursor allocates only to keep
// the entries of the section it read last.
//
// The reader is plain C++ and builds on every target; it is the profile
// backend of the native build and can replace the system functions in the
// Windows build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

class ProfileFile {
public:
    // One "key=value" line (or a line with no '=', which has no value).
    struct Entry {
        std::string_view name;   // trimmed, cut at an embedded NUL
        std::string_view value;  // trimmed, quotes kept; empty when !hasValue
        bool hasValue = false;   // false for a line without '='
        int line = 0;            // 1-based line number in the file (INT_MAX past it)
    };
    struct Section {
        std::string_view name;   // trimmed name between '[' and the last ']'
        int line = 0;            // of the header, as for an entry
        std::vector<Entry> entries;  // in file order, duplicates kept
    };

    // What a load keeps besides what reads need. Reads answer alike either
    // way; only Sections(), FindSection and FindEntry need the structure,
    // which costs about three times the file's size in memory.
    enum class Keep { Structure, ReadsOnly };

    class Cursor;

    ProfileFile() = default;
    ProfileFile(const ProfileFile&) = delete;
    ProfileFile& operator=(const ProfileFile&) = delete;
    ProfileFile(ProfileFile&&) noexcept;
    ProfileFile& operator=(ProfileFile&&) noexcept;
    ~ProfileFile();

    // Reads and indexes the file. Returns false when it cannot be opened as
    // a regular file (missing, a directory, a FIFO or a device, unreadable);
    // the reader is then empty and every read yields its default, as for a
    // missing file. Throws std::bad_alloc when the file cannot be buffered;
    // the file is closed on every path.
    bool Load(const char* path, Keep keep = Keep::Structure);
    // Indexes a copy of the given bytes as if they were the file's content.
    void LoadFromMemory(const void* data, std::size_t size, Keep keep = Keep::Structure);
    // Forgets everything; reads then behave as for a missing file.
    void Clear();
    bool Loaded() const;

    // GetPrivateProfileStringA(section, key, def, out, size, file) with a
    // non-null section and key. Writes at most size bytes including the
    // terminator (nothing when size <= 0) and returns the number of
    // characters written before the terminator.
    int GetString(const char* section, const char* key, const char* def,
                  char* out, int size) const;
    // GetPrivateProfileIntA(section, key, def, file).
    unsigned GetInt(const char* section, const char* key, int def) const;

    // Which section a read of section finds: its position in the file plus
    // one, so that two names with the same number read the same lines; 0
    // when there is no such section.
    std::size_t SectionNumber(const char* section) const;
    // names <- the names of that section's entries as reads match them, in
    // file order; empty when there is no such section. They view the loaded
    // file and last until it is loaded again or cleared.
    void KeyNames(const char* section, std::vector<std::string_view>& names) const;

    // The parsed structure, for tools that report on a file. A reader
    // loaded with Keep::ReadsOnly has none: no sections, and the two Find
    // functions give null.
    const std::vector<Section>& Sections() const;
    // First section whose name matches (ASCII case folded, name trimmed),
    // or null; the one that reads consult.
    const Section* FindSection(std::string_view name) const;
    // First entry of that section whose name matches, or null.
    const Entry* FindEntry(std::string_view section, std::string_view key) const;

private:
    struct Impl;
    // The entry a read of section/key finds, if any.
    bool Lookup(const char* section, const char* key, Entry& entry) const;
    Impl* impl_ = nullptr;
};

// Test seam: the next ProfileFile::Load fails to buffer the file it has
// opened, as a file too large for memory does (std::bad_alloc).
void FailNextProfileRead();

// Answers reads of one loaded file as ProfileFile does, for a run of reads
// that mostly name the section of the read before: it keeps the lines of
// that section split as far as reads needed them, so each read only
// compares key names. A cursor is
// meant for one thread; call Forget() whenever the file is loaded again or
// cleared.
class ProfileFile::Cursor {
public:
    explicit Cursor(const ProfileFile& file) : file_(file) {}
    int GetString(const char* section, const char* key, const char* def, char* out, int size);
    unsigned GetInt(const char* section, const char* key, int def);
    // As ProfileFile's SectionNumber and KeyNames answer them; the names
    // come from the kept section, split to its end.
    std::size_t SectionNumber(const char* section);
    void KeyNames(const char* section, std::vector<std::string_view>& names);
    // Until the next call, reads that name section through this very
    // pointer name the same text (null: none do), so the section they read
    // is found once.
    void Hold(const char* section);
    // Drops the kept section and returns its memory.
    void Forget();

private:
    const Entry* Find(const char* section, const char* key);
    // Makes section the kept one, unless it is already; false when the
    // file has no such section. The held section is settled inline.
    bool Select(const char* section) {
        if (section == held_ && heldKept_) return at_ != static_cast<std::size_t>(-1);
        return SelectText(section);
    }
    bool SelectText(const char* section);
    // Splits the kept section on, keeping each entry, until stop(entry)
    // holds for an entry that is the first of its name (true) or the
    // section ends (false).
    template <class Stop>
    bool SplitOn(const Stop& stop);

    // An entry split from the kept section, and whether no earlier entry
    // of the section has its name.
    struct Kept {
        Entry entry;
        bool first = false;
    };

    const ProfileFile& file_;
    bool known_ = false;        // name_ and what follows hold a section lookup
    std::string name_;          // the section text of the last read, as given
    std::size_t at_ = 0;        // the section it found, or npos for none
    // That section's entries as far as they are split, unless it is indexed.
    std::vector<Kept> lines_;
    bool indexed_ = false;      // the section has a table of its keys
    bool inOrder_ = true;       // and the reads of it went in file order
    bool whole_ = true;         // lines_ holds all of them (or none are needed)
    std::size_t next_ = 0;      // otherwise: where splitting goes on
    std::size_t nextLine_ = 0;  // and the number of the line before it
    std::size_t hint_ = 0;      // where the next search of lines_ starts
    std::uint64_t present_ = 0; // a bit of every name in lines_
    Entry indexedFound_;          // what Find found last in an indexed section
    // Entries of an indexed section split for reads, by their position:
    // the reads of a section that many list entries name ask for the same
    // keys again and again.
    struct Split {
        std::size_t at = static_cast<std::size_t>(-1);
        Entry entry;
    };
    Split splits_[16];
    const char* held_ = nullptr;  // the section pointer of Hold
    bool heldKept_ = false;       // the kept section is the one held_ names
};

}  // namespace qel
