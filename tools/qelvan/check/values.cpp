// The reads every pass makes, the report of a finding, and the checks of
// one value (an integer, a flag, a number list, a cut text, an inline
// comment) that several passes apply.
#include "check/pass.h"

#include "text.h"

#include <cmath>

namespace qelvan::checker {

Pass::Pass(CheckState& state)
    : profile_(state.profile),
      record_(state.record),
      hidden_(state.hidden),
      receiverList_(state.receiverList),
      unreadReceivers_(state.unreadReceivers),
      manufacturerList_(state.manufacturerList),
      manufacturers_(state.manufacturers),
      manufacturerByKey_(state.manufacturerByKey),
      receivers_(state.receivers),
      home_(state.home),
      sectionOwner_(state.sectionOwner),
      bytes_(state.bytes),
      state_(state) {}

std::string Pass::Read(const std::string& section, const std::string& key, const char* def,
                       int size) const {
    // One byte of the buffer is for the terminator, so at most size - 1 characters come back: a
    // size of 30 gives up to 29.
    std::vector<char> buffer(static_cast<std::size_t>(size));
    int n = profile_.GetString(section.c_str(), key.c_str(), def, buffer.data(), size);
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

// The whole value, however long, to tell what the loader's buffer cut off.
std::string Pass::ReadWhole(const std::string& section, const std::string& key) const {
    const Entry* e = profile_.FindEntry(section, key);
    // The two extra bytes hold the terminator and one spare, so the value never fills the buffer
    // and a quoted one keeps its last character. A value of 5 characters gets 7 bytes, room for 6.
    // Without an entry, 2 bytes are enough for the empty default.
    int size = e ? static_cast<int>(e->value.size()) + 2 : 2;
    return Read(section, key, "", size);
}

const Entry* Pass::Find(const std::string& section, const std::string& key) const {
    return profile_.FindEntry(section, key);
}

// The line of a key, else of its section, else 0.
int Pass::LineOf(const std::string& section, const std::string& key) const {
    if (const Entry* e = Find(section, key)) return e->line;
    if (const Section* s = profile_.FindSection(section)) return s->line;
    return 0;
}

void Pass::Add(int line, const std::string& section, const std::string& key, FindingKind kind,
               std::string effect, std::string fix) {
    // Findings gather in the state the passes share, in the order they are added.
    state_.findings.push_back(
        {state_.file, line, section, key, KindName(kind), std::move(effect), std::move(fix)});
}

// An integer key the loader stored as stored.
void Pass::CheckInteger(const std::string& section, const char* key, int def, short stored) {
    // The loader's result comes in as stored; this method reads the text again only to explain how
    // that number came about. At most one finding is made, by the first test that matches, so the
    // order of the tests decides the wording.
    const Entry* e = Find(section, key);
    // A missing key or a line without '=' leaves the loader with its default, so there is no text
    // to judge. StructurePass reports the line without '='.
    if (e == nullptr || !e->hasValue) return;
    const std::string text = Read(section, key, "");
    // What the integer read converts: a string read of its buffer's size.
    const std::string converted = Read(section, key, "", kIntReadSize);
    // This may hold nothing. It is used only in the last branch, where text is known to be decimal
    // and equal to converted, so a number is there.
    const std::optional<long long> v = DecimalInteger(converted);
    // The ';' test comes first, since a value such as "12 ; old" would also fail the decimal test
    // and be reported as a malformed number instead of a comment.
    if (const std::size_t semicolon = text.find(';'); semicolon != std::string::npos) {
        AddComment(e->line, section, key, text, "the number read is " +
                                                    std::to_string(stored));
    } else if (text.empty()) {
        // Empty text has a branch of its own ahead of the decimal test, which it would fail too,
        // because here the default applies.
        Add(e->line, section, key, FindingKind::IntegerForm,
            "the value is empty, so the library uses the default " + std::to_string(def),
            "write the number, or delete the line to keep the default");
    } else if (!DecimalInteger(text)) {
        Add(e->line, section, key, FindingKind::IntegerForm,
            Quoted(text) + " is not a whole number in decimal: the library reads it as " +
                std::to_string(stored),
            "write a whole number in decimal");
    } else if (converted != text) {
        // The text is decimal but longer than the integer read takes in. For example, 12 written
        // with 29 leading zeros has 31 digits; the first 29 are all zeros, so the value is read as
        // 0.
        Add(e->line, section, key, FindingKind::IntegerForm,
            Quoted(text) + " has " + std::to_string(text.size()) +
                " characters and an integer read converts only " + Quoted(converted) +
                ", so the value is read as " + std::to_string(stored) + ", not as written",
            "write the number in at most " + std::to_string(kIntReadSize - 1) +
                " characters, without leading zeros or quotes");
    } else if (*v < -32768 || *v > 32767) {
        // Keeping 16 bits of a larger number changes it and can change its sign: 40000 is stored
        // as 40000 - 65536 = -25536. DecimalInteger stops adding digits once past a million
        // million, which is still far enough out to end up here.
        Add(e->line, section, key, FindingKind::IntegerRange,
            Quoted(text) + " is outside -32768..32767: it is stored by its low 16 bits, as " +
                std::to_string(stored),
            "use a number from -32768 to 32767");
    }
}

// A flag key the loader set or left clear.
void Pass::CheckFlag(const std::string& section, const char* key, const char* meaning, bool set) {
    // The yes text is only the default for a key without a value, and that case leaves at the next
    // test.
    const std::string value = Read(section, key, Texts().yes);
    const Entry* e = Find(section, key);
    // What the loader did decides, not the text: a flag that was set needs no finding, whatever
    // its spelling.
    if (e == nullptr || !e->hasValue || set) return;
    // "Yes ; note" is not equal to Yes, so the flag stays clear; the finding then names the
    // comment as the cause. A plain No, in any case, passes without a finding.
    if (value.find(';') != std::string::npos)
        AddComment(e->line, section, key, value,
                   "the flag is clear, so the receiver " + std::string(meaning));
    else if (!NamesEqual(value, "No"))
        Add(e->line, section, key, FindingKind::FlagValue,
            Quoted(value) +
                " is neither Yes nor No: only Yes (in any case) sets the flag, so the "
                "receiver " +
                meaning,
            "write " + std::string(key) + "=Yes or " + key + "=No");
}

// A ';' after a value starts no comment: the text after it is part of
// the value. consequence says what the loader made of the value.
void Pass::AddComment(int line, const std::string& section, const std::string& key,
                      const std::string& value, const std::string& consequence) {
    // Lines are remembered by number across the passes, so the first caller's consequence stands
    // and a later call for the same line adds nothing.
    if (!state_.commented.insert(line).second) return;  // a section read for several receivers
    // The suggested line keeps the text before the first ';' without its trailing blanks: "12 ;
    // old" under key K becomes "K=12".
    Add(line, section, key, FindingKind::InlineComment,
        "a ';' after a value starts no comment, so the text after it is part of the value: "
        "the value is " + Quoted(value) + "; " + consequence,
        "put the comment on a line of its own that starts with ';', and write the value "
        "alone: " + Quoted(key + "=" + TrimRight(value.substr(0, value.find(';')))));
}

// limit is how many numbers are read from the value, and row picks the wording for a value that
// holds none. Unlike CheckInteger, this can add several findings for one line, since a value may
// be cut, hold bad tokens and hold too many.
void Pass::CheckNumbers(const std::string& section, const std::string& key, int limit, bool row) {
    const Entry* e = Find(section, key);
    if (e == nullptr || !e->hasValue) return;
    const std::string value = Read(section, key, "");
    // The whole text serves only to detect a cut. The tokens come from value, as the loader sees
    // it, so a number split by the cut is judged in its shortened form.
    const std::string whole = ReadWhole(section, key);
    if (whole.size() > value.size())
        Add(e->line, section, key, FindingKind::ValueCut,
            "the value has " + std::to_string(whole.size()) +
                " characters and only the first 127 are read; the numbers after them are lost",
            "write the numbers with fewer digits");
    const std::vector<std::string> tokens = SplitList(value);
    if (tokens.empty()) {
        // An empty value ends here without a finding; only text that yields no token is reported.
        if (!value.empty())
            Add(e->line, section, key, FindingKind::NoNumbers,
                row ? "the value holds no number: the row keeps its built-in values, yet "
                      "counts as given in "
                      "the file, so the receiver no longer reports that all rows are built-in "
                      "(result 6)"
                    : "the value holds no number, so the parameters keep their built-in values",
                "write the numbers separated by ';', or delete the line");
        return;
    }
    std::vector<std::string> bad;
    // Tokens from limit onwards are never read, so their form does not matter; they are listed as
    // extra below.
    for (std::size_t i = 0; i < tokens.size() && i < static_cast<std::size_t>(limit); ++i) {
        // A token passes when its number runs to its end, trailing blanks aside. One that passes
        // can still exceed the range of a double, hence the separate test for infinity.
        const TokenReading t = ReadToken(tokens[i]);
        if (!t.whole)
            bad.push_back(Quoted(tokens[i]) + " reads as " + FormatNumber(t.value));
        else if (std::isinf(t.value))
            bad.push_back(Quoted(tokens[i]) + " is too large and reads as " +
                          std::string(t.value < 0 ? "-" : "") + "infinity");
    }
    if (!bad.empty())
        Add(e->line, section, key, FindingKind::NumberToken,
            "not every token is a number: " + NameList(bad),
            "write each value as a decimal number such as 0.24 or 2.4e-1, separated by ';'");
    // With a limit of 3 and five tokens, the fourth and fifth are listed as ignored. NameList
    // quotes at most five, so nine extra tokens show five and then the total of 9.
    if (tokens.size() > static_cast<std::size_t>(limit)) {
        std::vector<std::string> extra;
        for (std::size_t i = static_cast<std::size_t>(limit); i < tokens.size(); ++i)
            extra.push_back(Quoted(tokens[i]));
        Add(e->line, section, key, FindingKind::ExtraTokens,
            Plural(tokens.size(), "number is", "numbers are") + " given and only the first " +
                std::to_string(limit) + " are read; ignored: " + NameList(extra),
            "give at most " + std::to_string(limit) + " numbers");
    }
}

// A text value that the loader reads into a buffer of size bytes and
// cuts to cut characters; consequence says what the cut value leads to.
// A text value that the loader cut into a field: the read tells the
// buffer's size and the bytes kept.
void Pass::CheckCut(const std::string& section, const char* key, const char* field,
                    const std::string& consequence) {
    const Entry* e = Find(section, key);
    const ProfileRead* read = record_.Find(section, key);
    if (e == nullptr || !e->hasValue || read == nullptr || read->line != e->line) return;
    // The loader reported this amount through Took: the number of characters of the read value
    // that the field holds.
    const std::size_t kept = static_cast<std::size_t>(read->amount);
    const std::string stored = read->value->substr(0, kept);
    const std::string whole = ReadWhole(section, key);
    // Equal texts mean that neither the field nor the buffer lost anything.
    if (stored == whole) return;
    // The field's cut when the loader cut the value, else the buffer's.
    const int size = read->size;
    // If a field keeps 24 of the 40 characters read, the limit is 24. If it keeps all 127
    // characters of a read with a 128-byte buffer, the buffer was the limit, and cut is 127.
    const std::size_t cut =
        kept < read->value->size() ? kept : static_cast<std::size_t>(size - 1);
    std::string effect = "the " + std::string(field) + " keeps " +
                         Plural(stored.size(), "character", "characters") + ": " +
                         Quoted(stored);
    // A quoted value that fills the buffer loses a character of its own.
    if (stored.size() < std::min(whole.size(), cut))
        effect += ", as a quoted value that fills the library's " + std::to_string(size) +
                  "-byte buffer loses its last character";
    // When the whole text fits within cut and was still shortened, only the quotes cost it a
    // character: 127 characters fit a 128-byte buffer without them. Dropping the quotes is then
    // enough; in the other cases the text itself is too long.
    Add(e->line, section, key, FindingKind::ValueCut, effect + consequence,
        whole.size() <= cut ? std::string("write the value without quotes")
                            : "shorten the value to at most " + std::to_string(cut) +
                                  " characters");
}

// Every text value the loader stored that holds a ';'.
void CommentPass::Run() {
    // This walks the loader's own reads, so only keys the loader asked for are looked at. A
    // section read for several receivers comes up repeatedly, and AddComment drops the repeats.
    for (const ProfileRead& read : record_.Reads()) {
        if (read.line == 0 || read.size == 0) continue;
        const std::string& section = *read.section;
        const std::string& key = *read.key;
        std::string consequence;
        switch (read.field) {
        case qel::Field::ReceiverName:
            // Cutting to amount shows the name as stored, with as much of the comment as fitted in
            // the field.
            consequence = "the receiver's name, and the section read for it, is " +
                          Quoted(read.value->substr(0, static_cast<std::size_t>(read.amount)));
            break;
        case qel::Field::ManufacturerName:
            consequence = "the manufacturer's name is " +
                          Quoted(read.value->substr(0, static_cast<std::size_t>(read.amount)));
            break;
        case qel::Field::Alias:
            // For "ABC ; old" the alias and its key both contain the comment, so a lookup for
            // "ABC" misses. The key is made again here with FieldKey, from the value as read and
            // the alias field's width.
            consequence = "the alias is stored as " +
                          Quoted(read.value->substr(0, static_cast<std::size_t>(read.amount))) +
                          " with the key " +
                          Quoted(FieldKey(*read.value, kAliasWidth)) +
                          ", so a lookup for " +
                          Quoted(TrimRight(read.value->substr(0, read.value->find(';')))) +
                          " does not find it";
            break;
        case qel::Field::Manufacturer:
            consequence = "the receiver's manufacturer is " + Quoted(*read.value);
            break;
        case qel::Field::NgsCode:
        case qel::Field::BlueBookMaker:
        case qel::Field::BlueBookModel:
        case qel::Field::BlueBookType:
            // One wording serves all four fields, since the finding itself carries the key.
            consequence = "the Blue Book field keeps the first " +
                          Plural(static_cast<std::size_t>(read.amount), "character",
                                 "characters") +
                          " of it, upper-cased except for the NGS code";
            break;
        default:
            continue;  // number lists use ';' as their separator; flags are checked apart
        }
        // The test uses the whole value, so a ';' beyond the end of the loader's buffer is
        // reported too, while the consequence above still quotes the text the loader got.
        const std::string whole = ReadWhole(section, key);
        if (whole.find(';') != std::string::npos)
            AddComment(read.line, section, key, whole, consequence);
    }
}

}  // namespace qelvan::checker
