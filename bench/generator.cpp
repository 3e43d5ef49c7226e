/*
 * Builds catalogue texts in INI form, together with the records they are meant to describe, and
 * can store a text on disk. Generate picks a realistic or an awkward catalogue. Either way the
 * receivers are filled in first, then WriteHeader lists them and WriteSection adds one section for
 * each, all into one Writer whose text ends up in the Catalogue. A single Random, seeded from the
 * options, runs through the whole build, so adding, dropping or reordering one draw changes
 * everything generated after it.
 */
#include "generator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace qelgen {
namespace {

// splitmix64: a small generator whose output is fixed by the seed alone,
// unlike the standard distributions, which differ between libraries.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // The state moves by a fixed odd step and the rest only mixes a copy of it, so each call costs
    // the same and the unsigned arithmetic wraps alike on every target.
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. For n of zero or less it returns 0 without taking a number from the
    // sequence, while Below(1) also returns 0 but does take one.
    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<unsigned>(n)); }
    bool Percent(int p) { return Below(100) < p; }

private:
    std::uint64_t state_;
};

// Pads on the left and never cuts: 7 at width 3 gives 007, and 1234 at width 3 stays 1234.
std::string Digits(int value, int width) {
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

// A decimal with three places, formed from an integer so that every target
// writes the same text.
std::string Thousandths(int value) {
    // The sign is kept apart because the division drops it for small values: -5 / 1000 is 0, yet
    // the result must read -0.005.
    std::string s = value < 0 ? "-" : "";
    if (value < 0) value = -value;
    return s + std::to_string(value / 1000) + "." + Digits(value % 1000, 3);
}

std::string NumberList(Random& rng, int count, int scale) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        if (i > 0) s += ';';
        // Adding 1 keeps zero out of the list: with a scale of 2000 the entries run from 0.001 to
        // 2.000.
        s += Thousandths(1 + rng.Below(scale));
    }
    return s;
}

// Changes ASCII letters only, so the result does not depend on the locale. Lower works the same
// way.
std::string Upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

const char* const kSeries[] = {"GX", "RT", "SR", "ZX", "PM", "LT", "HD", "NV"};
const char* const kUse[] = {"Survey", "Geodetic", "Rover", "Base", "Marine", "Mapping"};
// The order matters: WriteSection takes entry 0 for a receiver without L2 and entry 1 or 2 for one
// with it.
const char* const kTypes[] = {"SGL CARRIER PHASE SPS", "DUAL CAR CODE-CODELESS",
                              "DUAL CARRIER PHASE PPS"};

// Collects the file's text in memory. Lines end in CR LF, which WriteFile keeps by writing in
// binary mode.
struct Writer {
    std::string text;
    void Section(const std::string& name) {
        text += '[';
        text += name;
        text += "]\r\n";
    }
    void Key(const std::string& key, const std::string& value) {
        text += key;
        text += '=';
        text += value;
        text += "\r\n";
    }
};

// The section a receiver's values are read from: its listed name as stored,
// at most 20 bytes.
std::string SectionOf(const std::string& name) { return name.substr(0, 20); }

// How many rows a section has (0: two to four) and whether it always has
// a BBType.
struct SectionShape {
    int rows = 0;
    bool alwaysType = false;
};

// The receiver's own section, shared by every kind of catalogue.
void WriteSection(Writer& w, Random& rng, const Receiver& r, bool writeId, bool writeOldId,
                  const std::string& l2Text, const std::string& enabledText, int aliasCount,
                  const std::vector<int>& aliasKeys, const std::string& bbManufacturer,
                  const std::string& bbModel, SectionShape shape = {}) {
    // Names that agree in their first 20 bytes get the same header here, so one text can hold
    // several sections of one name. WriteHeader lists the names uncut.
    w.Section(SectionOf(r.name));
    if (writeId) w.Key("RxId", std::to_string(r.id));
    if (writeOldId) w.Key("OldRxId", std::to_string(r.oldId));
    if (!r.manufacturer.empty()) w.Key("Manufacturer", r.manufacturer);
    if (!l2Text.empty()) w.Key("L2", l2Text);
    if (!enabledText.empty()) w.Key("Enabled", enabledText);
    // The count is written as given and need not match the aliases that follow; Awkward relies on
    // this.
    w.Key("AliasN", std::to_string(aliasCount));
    for (std::size_t a = 0; a < r.aliases.size(); ++a) {
        // aliasKeys needs at least one number for each alias, in the same order.
        w.Key("Alias" + std::to_string(aliasKeys[a]), r.aliases[a]);
    }
    w.Key("Parms", NumberList(rng, 10, 2000));
    const int rows = shape.rows > 0 ? shape.rows : 2 + rng.Below(3);
    int row = rng.Below(4);
    // Row numbers rise with gaps and stay below 10. Starting at 3 with steps of 3 gives 3, 6, 9,
    // so three rows always fit, but a fourth would be 12 and is dropped.
    for (int k = 0; k < rows && row < 10; ++k, row += 1 + rng.Below(3)) {
        w.Key("Parms" + std::to_string(row), NumberList(rng, 4, 20000));
    }
    w.Key("BBNGSCode", Digits(rng.Below(1000), 3));
    w.Key("BBManufacturer", bbManufacturer);
    // With alwaysType set, the percentage is not drawn at all, and the type is drawn only for an
    // L2 receiver, so both affect the random values of later sections.
    if (shape.alwaysType || rng.Percent(75)) w.Key("BBType", kTypes[r.l2 ? 1 + rng.Below(2) : 0]);
    w.Key("BBModel", bbModel);
}

// Needs the names of all receivers and the manufacturer list to be final, since it writes both in
// one go. A receiver's key is its index in the list.
void WriteHeader(Writer& w, const Catalogue& c) {
    w.Section("Receivers");
    for (std::size_t i = 0; i < c.receivers.size(); ++i) {
        w.Key(std::to_string(i), c.receivers[i].name);
    }
    w.text += "\r\n";
    w.Section("Manufacturers");
    w.Key("Corvane", std::to_string(c.homeManufacturerId));
    for (std::size_t m = 0; m < c.manufacturers.size(); ++m) {
        // The key is the manufacturer's index, the same numbering homeManufacturerId uses. An
        // empty name still gets its line, so the later numbers do not shift.
        w.Key(std::to_string(m), c.manufacturers[m]);
    }
    w.text += "\r\n";
    w.Section("Unknown");
    w.Key("Parms0", "0.160;0.377;0.000;0.040");
    w.Key("Parms1", "1.400;8.000;0.000;0.050");
    w.Key("Parms4", "0.240;0.599;0.000;0.040");
    w.Key("Parms5", "0.240;1.715;0.000;0.067");
    w.text += "\r\n";
}

// A catalogue as an installation ships it: every receiver has its own id,
// name and aliases; the home maker's receivers come in L1/L2 pairs under one
// old id. The first and the last receiver belong to the home maker, so that
// every kind of lookup has a hit at both ends of the list. In the real
// catalogue's shape the other receivers have old ids of their own too.
Catalogue Realistic(const Options& o) {
    const bool real = o.shape == Shape::RealCatalogue;
    Catalogue c;
    Random rng(o.seed);
    // Index 1 is MakerA, because Unknown is pushed first at index 0.
    c.homeManufacturerId = 1;
    c.manufacturers.push_back("Unknown");
    const char lastMaker = real ? 'I' : 'X';
    for (char m = 'A'; m <= lastMaker; ++m) c.manufacturers.push_back(std::string("Maker") + m);
    // Counts Unknown too: 10 in the real catalogue's shape, 25 otherwise. Below(makers - 2) plus 2
    // therefore picks any maker after MakerA.
    const int makers = static_cast<int>(c.manufacturers.size());
    const int n = o.receivers;
    c.receivers.resize(static_cast<std::size_t>(n));
    // Kept beside the receivers because the section's BBModel needs the series again in the second
    // loop.
    std::vector<std::string> series(static_cast<std::size_t>(n));
    int home = 0;
    for (int i = 0; i < n; ++i) {
        Receiver& r = c.receivers[static_cast<std::size_t>(i)];
        // Distinct for every i below 100000, since 7919 and 100000 are coprime.
        const std::string number = Digits((i * 7919 + 13) % 100000, 5);
        const bool isHome = i == 0 || i == n - 1 || rng.Percent(12);
        // Outside the real shape about 2 in 100 of the other receivers get maker 0, which means no
        // Manufacturer key and a name starting with Generic.
        const int maker = isHome ? 1
                          : real ? 2 + rng.Below(makers - 2)
                                 : (rng.Percent(2) ? 0 : 2 + rng.Below(makers - 2));
        r.manufacturer = maker == 0 ? "" : c.manufacturers[static_cast<std::size_t>(maker)];
        const std::string makerName = maker == 0 ? "Generic" : r.manufacturer;
        series[static_cast<std::size_t>(i)] = kSeries[rng.Below(8)];
        const std::string& s = series[static_cast<std::size_t>(i)];
        r.name = makerName + " " + s + "-" + number;
        // An odd multiplier permutes 0..32767: ids are unique.
        r.id = (i * 20011 + 101) & 0x7FFF;
        if (isHome) {
            // Two home receivers in a row share an old id, the first L1 and the second L2: counts
            // 0 and 1 give 100, counts 2 and 3 give 101. An odd total leaves the last one
            // unpaired.
            r.oldId = 100 + home / 2;
            r.l2 = home % 2 == 1;
            ++home;
        } else {
            if (real) r.oldId = 20000 + i;
            r.l2 = rng.Percent(70);
        }
        r.enabled = i == 0 || i == n - 1 || rng.Percent(92);
        // Each alias contains the receiver's five-digit number, which keeps aliases of different
        // receivers apart. For MakerA, series GX and 00013 they are MakerAGX00013, GX00013 with a
        // use, and makera 00013 with L1 or L2.
        r.aliases = {makerName + s + number, s + number + " " + kUse[rng.Below(6)],
                     Lower(makerName) + " " + number + (r.l2 ? " L2" : " L1")};
    }

    Writer w;
    w.text.reserve(static_cast<std::size_t>(n) * 560 + 4096);
    WriteHeader(w, c);
    SectionShape shape;
    if (real) {
        shape.rows = 3;
        shape.alwaysType = true;
    }
    for (int i = 0; i < n; ++i) {
        const Receiver& r = c.receivers[static_cast<std::size_t>(i)];
        // An old id of 255 stands for none, so OldRxId is then left out.
        WriteSection(w, rng, r, true, r.oldId != 255, r.l2 ? "Yes" : "No",
                     r.enabled ? "Yes" : "No", 3, {0, 1, 2},
                     Upper(r.manufacturer.empty() ? "Unknown" : r.manufacturer),
                     series[static_cast<std::size_t>(i)] + r.name.substr(r.name.size() - 5), shape);
        w.text += "\r\n";
        // Has to follow WriteSection: the empty name is what kept the Manufacturer key out of the
        // text, while the record should say Unknown.
        if (r.manufacturer.empty()) c.receivers[static_cast<std::size_t>(i)].manufacturer = "Unknown";
    }
    c.text = std::move(w.text);
    return c;
}

// ---- awkward catalogues ----------------------------------------------------

// Blanks that a name key drops, placed inside the text (a profile read trims
// them at the ends).
std::string WithBlanks(Random& rng, const std::string& s) {
    if (s.size() < 2) return s;
    std::string out(1, s[0]);
    for (std::size_t i = 1; i < s.size(); ++i) {
        // A blank goes only in front of a character after the first, so the ends stay as they
        // were. By chance the text may come back unchanged.
        if (rng.Percent(30)) out += rng.Percent(70) ? " " : "\t";
        out += s[i];
    }
    return out;
}

// The result may equal the input, for instance when the text is already in upper case.
std::string CaseVariant(Random& rng, const std::string& s) {
    switch (rng.Below(3)) {
        case 0: return Upper(s);
        case 1: return Lower(s);
        default: {
            std::string out = s;
            for (char& c : out) {
                if (rng.Percent(50)) c = Upper(std::string(1, c))[0];
                else c = Lower(std::string(1, c))[0];
            }
            return out;
        }
    }
}

// Letters and digits of exactly the given length, optionally with one blank
// at a place before the 20th character.
std::string OfLength(Random& rng, const std::string& stem, std::size_t length, bool blank) {
    std::string s = stem;
    while (s.size() < length) s += static_cast<char>('a' + rng.Below(26));
    // Also cuts a stem that is longer than the length asked for.
    s.resize(length);
    // The blank replaces a character, so the length holds. For 19 or more characters it lands at
    // index 1 to 17, never at either end.
    if (blank && length > 3) s[1 + static_cast<std::size_t>(rng.Below(static_cast<int>(std::min<std::size_t>(length, 19)) - 2))] = ' ';
    return s;
}

std::string AwkwardName(Random& rng, const std::vector<std::string>& earlier, int& fresh) {
    // One roll is compared with rising limits, so each share is the difference between neighbours:
    // 12 in 100 repeat an earlier name, 8 change its case, 7 add blanks. With no earlier name,
    // those rolls fall through to the long fresh name.
    const int pick = rng.Below(100);
    if (!earlier.empty() && pick < 12) return earlier[static_cast<std::size_t>(rng.Below(static_cast<int>(earlier.size())))];
    if (!earlier.empty() && pick < 20)
        return CaseVariant(rng, earlier[static_cast<std::size_t>(rng.Below(static_cast<int>(earlier.size())))]);
    if (!earlier.empty() && pick < 27)
        return WithBlanks(rng, earlier[static_cast<std::size_t>(rng.Below(static_cast<int>(earlier.size())))]);
    const std::string stem = "Model" + std::to_string(fresh++);
    // Lengths 20 to 25 lie at or beyond the cut made by SectionOf; the 19 used below stays just
    // under it.
    if (pick < 32) return OfLength(rng, stem, 20 + static_cast<std::size_t>(rng.Below(6)), false);
    if (pick < 37) return OfLength(rng, stem, 20 + static_cast<std::size_t>(rng.Below(6)), true);
    if (pick < 41) return OfLength(rng, stem, 19, rng.Percent(30));
    if (pick < 43) return "";
    return rng.Percent(20) ? CaseVariant(rng, stem) : stem;
}

std::string AwkwardAlias(Random& rng, const std::vector<std::string>& names, std::size_t self,
                         int& fresh) {
    const int pick = rng.Below(100);
    const std::size_t any = static_cast<std::size_t>(rng.Below(static_cast<int>(names.size())));
    // Picks a receiver further down the list: with five names and self at 2, index 3 or 4. The
    // last receiver has none after it and gets its own index.
    const std::size_t later = self + 1 < names.size()
                                  ? self + 1 + static_cast<std::size_t>(rng.Below(static_cast<int>(names.size() - self - 1)))
                                  : self;
    if (pick < 15) return names[later];
    if (pick < 22) return names[any];
    if (pick < 26) return names[self];
    if (pick < 33) return CaseVariant(rng, names[later]);
    if (pick < 40) return WithBlanks(rng, names[any]);
    if (pick < 44) return "";
    if (pick < 48) return ".old" + std::to_string(fresh++);
    const std::string stem = "Alt" + std::to_string(fresh++);
    if (pick < 54) return OfLength(rng, stem, 38 + static_cast<std::size_t>(rng.Below(5)), false);
    if (pick < 60) return OfLength(rng, stem, 38 + static_cast<std::size_t>(rng.Below(5)), true);
    // Only eight such names exist, so different receivers often claim the same alias.
    if (pick < 66) return "Shared" + std::to_string(rng.Below(8));
    return rng.Percent(25) ? CaseVariant(rng, stem) : stem;
}

Catalogue Awkward(const Options& o) {
    Catalogue c;
    Random rng(o.seed);
    c.manufacturers = {"MakerA", "MakerB", "maker a", "MakerC", "", "Maker D"};
    // The manufacturer list ends at index 5, so 9 is a home id that no listed maker has.
    const int homes[] = {0, 1, 2, 3, 5, 9};
    c.homeManufacturerId = homes[rng.Below(6)];
    const char* const makers[] = {"MakerA", "MakerB", "makerb", "MakerC", "Nobody", "Maker  D",
                                  "MAKERA", ""};
    const int n = o.receivers;
    // Ids come from a range a quarter of the receiver count, so many repeat: 100 receivers share
    // ids 0 to 24 and old ids 0 to 11. The lower bounds keep tiny catalogues from having a single
    // id.
    const int idRange = std::max(4, n / 4);
    const int oldRange = std::max(3, n / 8);

    std::vector<std::string> names;
    int fresh = 0;
    // All names must exist before the aliases are made, because AwkwardAlias also takes names of
    // later receivers.
    for (int i = 0; i < n; ++i) names.push_back(AwkwardName(rng, names, fresh));

    Writer w;
    c.receivers.resize(static_cast<std::size_t>(n));
    // These hold what is written, while the receivers hold what it should mean; the two differ
    // when a key is missing or oddly spelt.
    std::vector<bool> writeId(static_cast<std::size_t>(n)), writeOld(static_cast<std::size_t>(n));
    std::vector<std::string> l2Text(static_cast<std::size_t>(n)), enabledText(static_cast<std::size_t>(n));
    std::vector<int> aliasCount(static_cast<std::size_t>(n));
    std::vector<std::vector<int>> aliasKeys(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto at = static_cast<std::size_t>(i);
        Receiver& r = c.receivers[at];
        r.name = names[at];
        writeId[at] = !rng.Percent(10);
        // 255 is recorded when RxId is not written. Otherwise a few receivers get 65535 or -1, and
        // the rest an id within idRange.
        r.id = !writeId[at] ? 255 : rng.Percent(5) ? 65535 : rng.Percent(5) ? -1 : rng.Below(idRange);
        writeOld[at] = !rng.Percent(30);
        r.oldId = writeOld[at] ? rng.Below(oldRange) : 255;
        r.manufacturer = makers[rng.Below(8)];
        const char* const l2s[] = {"Yes", "No", "yes", "YES", "", "No"};
        l2Text[at] = l2s[rng.Below(6)];
        // An empty text means WriteSection omits the key, which counts as yes. Any other text
        // counts only if it is yes in some mix of cases, so an Enabled of 1 means no.
        r.l2 = l2Text[at].empty() || Lower(l2Text[at]) == "yes";
        const char* const ens[] = {"Yes", "Yes", "yes", "No", "", "1"};
        enabledText[at] = ens[rng.Below(6)];
        r.enabled = enabledText[at].empty() || Lower(enabledText[at]) == "yes";
        // Alias keys with gaps, and AliasN that may count keys never written.
        const int written = rng.Below(5);
        int key = 0;
        for (int a = 0; a < written; ++a) {
            // key stays one past the last number used. Steps of 1, 2 and 1 make it 1, 3 and 4,
            // giving aliases 0, 2 and 3 and a count of 4, or 5 when an unwritten key is counted
            // too.
            key += rng.Percent(20) ? 2 : 1;
            aliasKeys[at].push_back(key - 1);
            r.aliases.push_back(AwkwardAlias(rng, names, at, fresh));
        }
        aliasCount[at] = rng.Percent(5) ? -1 : key + (rng.Percent(15) ? 1 : 0);
    }
    WriteHeader(w, c);
    for (int i = 0; i < n; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const Receiver& r = c.receivers[at];
        WriteSection(w, rng, r, writeId[at], writeOld[at], l2Text[at], enabledText[at],
                     aliasCount[at], aliasKeys[at], Upper(r.manufacturer), Upper(r.name));
    }
    c.text = std::move(w.text);
    return c;
}

}  // namespace

Catalogue Generate(const Options& options) {
    // Only Realistic looks at the shape option.
    return options.awkward ? Awkward(options) : Realistic(options);
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closing comes first in the test so that the file is closed even after a short write;
    // buffered data can also fail to reach the disk only at this point.
    if (std::fclose(f) != 0 || !ok) return false;
    std::error_code ignored;
    const auto when = std::filesystem::last_write_time(path, ignored);
    // Sets the file's modification time back by an hour. A failure here is ignored, and the file
    // still counts as written.
    if (!ignored) std::filesystem::last_write_time(path, when - std::chrono::hours(1), ignored);
    return true;
}

}  // namespace qelgen
