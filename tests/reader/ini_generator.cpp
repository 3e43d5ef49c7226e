#include "reader/ini_generator.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace qel::test {
namespace {

// splitmix64: small, fast, and the same sequence on every compiler, which
// the standard distributions do not promise.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 <= result < n, for n >= 1.
    int Below(std::size_t n) { return static_cast<int>(Next() % n); }
    int Between(int lo, int hi) { return lo + Below(static_cast<std::size_t>(hi - lo + 1)); }
    bool Percent(int p) { return Below(100) < p; }
    template <class T, std::size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(N)];
    }
    template <class T>
    const T& Pick(const std::vector<T>& items) {
        return items[Below(items.size())];
    }

private:
    std::uint64_t state_;
};

// Names the library itself asks for, so that many reads hit.
const char* const kSectionWords[] = {
    "Receivers", "Manufacturers", "Model12A",       "Model 7", "MakerA",
    "Unknown",   "Rx-200",        "Model\xC9t\xE9", "M",       "Model12A Pro",
};
const char* const kKeyWords[] = {
    "RxId",   "OldRxId", "L2",     "AliasN",  "Alias0",  "Alias1",    "Manufacturer",
    "Parms",  "Parms0",  "Parms9", "Enabled", "Corvane", "BBNGSCode", "BBManufacturer",
    "BBType", "BBModel", "0",      "1",       "2",       "10",
};
// Values the library reads as they are in a real catalogue.
const char* const kValueWords[] = {
    "Yes", "No", "yes", "MakerA", "Model12A", ".", "0.16,1.4,0.01,0.05", "0.24 0.599 0 0.04",
    "SGL CARRIER PHASE SPS", "12", "-1", "0"};
// The defaults of the library's reads.
const char* const kDefaults[] = {
    "", ".", "Yes", "Unknown", "000", "SGL CARRIER PHASE SPS", "DUAL CAR CODE-CODELESS",
    "DUAL CARRIER PHASE PPS"};
const int kIntDefaults[] = {255, 0, 1};
const int kSizes[] = {128, 128, 20};

// Bytes from 0x80 up, weighted towards letters that have an other-case
// partner in code page 1252 (C9/E9, 8A/9A, 9F/FF), which ASCII-only folding
// must keep apart, and the five bytes code page 1252 leaves undefined.
const unsigned char kHighBytes[] = {
    0xC0, 0xC9, 0xD6, 0xDE, 0xE0, 0xE9, 0xF6, 0xFE, 0x8A, 0x9A, 0x8C, 0x9C, 0x8E, 0x9E, 0x9F,
    0xFF, 0xA0, 0x80, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0x85, 0xB0, 0xD7, 0xF7, 0xDF, 0xA9, 0xE4,
};
// Control characters that are not blanks (for names and values) and the
// blanks beyond space and tab.
const char kControls[] = {'\x01', '\x02', '\x07', '\x08', '\x0E', '\x1B',
                          '\x1C', '\x1D', '\x1E', '\x1F', '\x7F'};
const char kRareBlanks[] = {'\x0B', '\x0C', '\x1A'};
const char kPunctuation[] = "_-.#\"'[]()!$%&*+,/:<>?@^`{|}~\\";

bool IsAsciiAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// c in the other case, ASCII and code page 1252 alike; c itself when it has
// no partner.
char OtherCase(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (IsAsciiAlpha(c)) return static_cast<char>(u ^ 0x20);
    if ((u >= 0xC0 && u <= 0xDE && u != 0xD7) || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
        return static_cast<char>(u ^ 0x20);
    if (u == 0x8A || u == 0x8C || u == 0x8E) return static_cast<char>(u + 0x10);
    if (u == 0x9A || u == 0x9C || u == 0x9E) return static_cast<char>(u - 0x10);
    if (u == 0x9F) return '\xFF';
    if (u == 0xFF) return '\x9F';
    return c;
}

// Everything the generator treats as a blank when it keeps its files free
// of the excluded cases: any byte up to 0x20, wider than the reader's set,
// so that no judgement depends on the set being right.
bool LooksBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view Stripped(std::string_view s) {
    while (!s.empty() && LooksBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && LooksBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Whether a name can be asked for: something is left after the blanks,
// and a key does not start with ';' (Wine answers those from comment
// lines, Windows never does).
bool Askable(std::string_view name, bool isKey) {
    const std::string_view s = Stripped(name);
    if (s.empty()) return false;
    return !(isKey && s.front() == ';');
}

struct SectionPlan {
    std::string name;               // as written between the brackets, up to a NUL
    std::vector<std::string> keys;  // every key written in it, up to a NUL
};

class Generator {
public:
    Generator(std::uint64_t seed, const IniShape& shape) : rng_(seed), shape_(shape) {}

    GeneratedIni Run(std::uint64_t seed) {
        static const char* const kEndings[] = {"\r\n", "\r\n", "\n", "\r", "mixed"};
        const std::string style = rng_.Pick(kEndings);
        mixed_ = style == "mixed";
        ending_ = mixed_ ? "\r\n" : style;

        if (rng_.Percent(30)) {
            // Lines before any header: they belong to no section a read can name.
            for (int n = rng_.Between(1, 3); n > 0; --n) TopLine();
        }
        for (int s = rng_.Between(1, shape_.maxSections); s > 0; --s) {
            Header();
            const bool wide = rng_.Percent(shape_.wideSectionPercent);
            const int lines = wide
                                  ? rng_.Between(shape_.maxLinesPerSection + 1, shape_.maxWideLines)
                                  : rng_.Between(0, shape_.maxLinesPerSection);
            for (int n = lines; n > 0; --n) Line();
        }
        if (!out_.empty() && rng_.Percent(20)) {
            // No line end after the last line.
            while (!out_.empty() && (out_.back() == '\r' || out_.back() == '\n')) out_.pop_back();
        }
        // Never a byte-order mark in front: Wine reads a UTF-8 one and Windows
        // does not, and a UTF-16 one would make the rest another file.
        const std::string_view head(out_.data(), out_.size() < 3 ? out_.size() : 3);
        if (head == "\xEF\xBB\xBF" || head.substr(0, 2) == "\xFF\xFE" ||
            head.substr(0, 2) == "\xFE\xFF")
            out_.insert(0, "\r\n");

        GeneratedIni ini;
        ini.seed = seed;
        ini.bytes = std::move(out_);
        for (int r = 0; r < shape_.reads; ++r) ini.reads.push_back(Read());
        return ini;
    }

private:
    Rng rng_;
    const IniShape& shape_;
    std::string out_;
    std::string ending_;
    bool mixed_ = false;
    std::vector<SectionPlan> sections_;  // in file order; the last is the one lines go to
    std::vector<std::string> askableSections_;
    std::vector<std::string> allKeys_;

    void EndLine() {
        static const char* const kAll[] = {"\r\n", "\n", "\r", "\r\r\n"};
        out_ += (mixed_ || rng_.Percent(10)) ? rng_.Pick(kAll) : ending_.c_str();
    }

    // A run of blanks, often empty: mostly spaces and tabs.
    std::string Blanks(int percent) {
        std::string s;
        if (!rng_.Percent(percent)) return s;
        for (int n = rng_.Between(1, 3); n > 0; --n) {
            const int kind = rng_.Below(10);
            s += kind < 6 ? ' ' : kind < 9 ? '\t' : rng_.Pick(kRareBlanks);
        }
        return s;
    }

    char HighByte() { return static_cast<char>(rng_.Pick(kHighBytes)); }

    // Random characters of a name or a value; never CR or LF. Blanks only
    // inside; the caller adds any around it. Names get fewer odd characters.
    std::string Chars(int length, bool allowNul, bool name = false) {
        static const char kAlnum[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::string s;
        for (int i = 0; i < length; ++i) {
            int kind = rng_.Below(100);
            if (name && kind >= 72 && rng_.Percent(50)) kind = 0;
            const bool inside = i > 0 && i + 1 < length;
            if (kind < 64 || (kind < 72 && !inside)) {
                s += kAlnum[rng_.Below(sizeof kAlnum - 1)];
            } else if (kind < 72) {
                s += rng_.Percent(80) ? ' ' : '\t';
            } else if (kind < 82) {
                s += kPunctuation[rng_.Below(sizeof kPunctuation - 1)];
            } else if (kind < 95) {
                s += HighByte();
            } else if (kind < 98 || !allowNul) {
                s += rng_.Percent(70) ? rng_.Pick(kControls) : '\x1A';
            } else {
                s += '\0';
            }
        }
        return s;
    }

    // A section or key name: one the library uses, or random characters.
    std::string Name(const char* const* words, std::size_t count, bool isKey) {
        std::string name;
        if (rng_.Percent(65)) {
            name = words[rng_.Below(count)];
        } else {
            name = Chars(rng_.Between(1, 12), rng_.Percent(10), true);
        }
        if (isKey) {
            // A key must not read as a header or a comment, and its own '='
            // would end it; those lines are made on purpose elsewhere.
            for (char& c : name) {
                if (c == '=') c = '-';
            }
            const std::string_view s = Stripped(name);
            if (s.empty() || s.front() == '[' || s.front() == ';') name.insert(0, "K");
        }
        return name;
    }
    std::string SectionName() {
        return Name(kSectionWords, sizeof kSectionWords / sizeof *kSectionWords, false);
    }
    std::string KeyName() { return Name(kKeyWords, sizeof kKeyWords / sizeof *kKeyWords, true); }

    // name with the case of some letters changed: ASCII letters only, or
    // also the letters from 0x80 up, which do not fold.
    std::string Recased(std::string name, bool high = true) {
        for (char& c : name) {
            if ((high || IsAsciiAlpha(c)) && rng_.Percent(50)) c = OtherCase(c);
        }
        return name;
    }

    std::string Number() {
        static const char* const kBig[] = {
            "4294967295", "4294967296", "4294967297", "2147483647", "2147483648", "99999999999",
            "65535",      "65536",      "32767",      "32768",      "-32769",     "-2147483649",
        };
        static const char* const kTails[] = {"abc", ".5", "e3", ";2", " 7", ",3", "\t1", "x"};
        std::string s;
        if (rng_.Percent(10)) s += rng_.Percent(50) ? rng_.Pick(kControls) : ' ';
        if (rng_.Percent(12)) {
            s += rng_.Pick(kBig);
        } else {
            const int sign = rng_.Below(100);
            if (sign < 15)
                s += '-';
            else if (sign < 25)
                s += '+';
            else if (sign < 28)
                s += rng_.Percent(50) ? "+-" : "- ";
            int base = 10;
            static const struct {
                const char* text;
                int base;
            } kPrefixes[] = {{"0x", 16}, {"0X", 16}, {"0o", 8}, {"0b", 2}, {"0", 10}, {"00", 10}};
            if (rng_.Percent(30)) {
                const auto& prefix = rng_.Pick(kPrefixes);
                s += prefix.text;
                base = prefix.base;
            }
            static const char kDigits[] = "0123456789abcdefABCDEF";
            const int digits = rng_.Percent(12) ? rng_.Between(25, 35) : rng_.Between(0, 10);
            for (int i = 0; i < digits; ++i) {
                const int limit = base == 16 ? 22 : base;
                // Now and then a digit the base does not have.
                s += kDigits[rng_.Below(rng_.Percent(5) ? 22 : static_cast<std::size_t>(limit))];
            }
        }
        if (rng_.Percent(15)) s += rng_.Pick(kTails);
        return s;
    }

    std::string Quoted(std::string inner) {
        const char quote = rng_.Percent(70) ? '"' : '\'';
        std::string s(1, quote);
        s += Blanks(20) + inner + Blanks(20);
        const int close = rng_.Below(100);
        if (close < 80)
            s += quote;
        else if (close < 90)
            s += quote == '"' ? '\'' : '"';
        return s;
    }

    // Lengths near the cuts: a 20-byte buffer holds 19 characters, a 128-byte
    // one 127, an integer read looks at 29; a closing quote counts too.
    std::string Long() {
        static const int kLengths[] = {18, 19, 20, 21, 22, 28, 29, 30, 31, 126, 127, 128, 129, 130};
        const int length = rng_.Percent(80) ? rng_.Pick(kLengths) : rng_.Between(131, 400);
        std::string s;
        if (rng_.Percent(50)) {
            static const char kRun[] = "0123456789abcdefghijklmnopqrstuvwxyz";
            for (int i = 0; i < length; ++i) s += kRun[i % (sizeof kRun - 1)];
        } else {
            s = Chars(length, false);
        }
        if (rng_.Percent(30)) s = Quoted(s.substr(0, s.size() > 1 ? s.size() - 2 : 0));
        return s;
    }

    // What follows the '=' (blanks around it are added by the caller).
    std::string Value() {
        const int kind = rng_.Below(100);
        if (kind < 28) return Chars(rng_.Between(1, 12), rng_.Percent(8));
        if (kind < 52) return Number();
        if (kind < 58) return std::string();
        if (kind < 61) return Blanks(100);
        if (kind < 71)
            return Quoted(rng_.Percent(50) ? Chars(rng_.Between(0, 8), false) : Number());
        if (kind < 81) return Long();
        if (kind < 90) return rng_.Pick(kValueWords);
        static const std::string_view kOdd[] = {
            ";", "1;2;3", "1 ; note", "#", "1 # note", "a=b", "=", "[x]", "]", "v\xA0", "a\x1A\x62",
            std::string_view("ab\0cd", 5), std::string_view("\"x\"\0y", 5)};
        return std::string(rng_.Pick(kOdd));
    }

    void TopLine() {
        const int kind = rng_.Below(4);
        if (kind == 0)
            out_ += Chars(rng_.Between(1, 10), true);
        else if (kind == 1)
            out_ += KeyName() + "=" + Value();
        else if (kind == 2)
            out_ += "; " + Chars(5, false);
        else
            out_ += Blanks(50);
        EndLine();
    }

    void Header() {
        std::string name;
        if (!askableSections_.empty() && rng_.Percent(15)) {
            name = Recased(rng_.Pick(askableSections_));  // a second section of that name
        } else {
            name = SectionName();
            if (rng_.Percent(5)) name = std::string();
        }
        out_ += Blanks(15) + "[";
        const std::string inside = Blanks(25) + name + Blanks(25);
        out_ += inside;
        std::string written = inside;  // the text between '[' and the last ']'
        const int kind = rng_.Below(100);
        bool opensSection = true;
        if (kind < 6) {
            opensSection = false;  // no ']': not a header
        } else if (kind < 12) {
            out_ += "]x]";
            written += "]x";
        } else {
            out_ += ']';
            static const char* const kAfter[] = {" junk", " ; c", "x", "\t#", " [t"};
            if (kind < 24) out_ += rng_.Pick(kAfter);
        }
        out_ += Blanks(15);
        EndLine();

        const std::string asked = written.substr(0, written.find('\0'));
        if (Askable(asked, false)) askableSections_.push_back(asked);
        if (opensSection) sections_.push_back(SectionPlan{asked, {}});
    }

    std::string KeyForLine() {
        if (!sections_.empty() && !sections_.back().keys.empty() && rng_.Percent(20))
            return Recased(rng_.Pick(sections_.back().keys));  // a duplicate
        if (!allKeys_.empty() && rng_.Percent(10)) return rng_.Pick(allKeys_);
        return KeyName();
    }

    void Remember(const std::string& key) {
        const std::string asked = key.substr(0, key.find('\0'));
        if (!Askable(asked, true)) return;
        if (!sections_.empty()) sections_.back().keys.push_back(asked);
        allKeys_.push_back(asked);
    }

    void Line() {
        const int kind = rng_.Below(100);
        if (kind < 66) {
            const std::string key = KeyForLine();
            out_ += Blanks(20) + key + Blanks(25) + "=" + Blanks(25) + Value() + Blanks(20);
            Remember(key);
        } else if (kind < 73) {
            const std::string key = KeyForLine();  // no '=': hides any later value
            out_ += Blanks(20) + key + Blanks(20);
            Remember(key);
        } else if (kind < 79) {
            // A comment line, often holding a key the reads ask for.
            out_ += Blanks(30) + ";" + Blanks(30) + KeyName() + "=" + Value();
        } else if (kind < 84) {
            // '#' starts no comment: "#key" is a key.
            const std::string key = "#" + KeyName();
            out_ += Blanks(30) + key + "=" + Value();
            Remember(key);
        } else if (kind < 90) {
            out_ += Blanks(50);
        } else if (kind < 93) {
            out_ += Blanks(20) + "[" + SectionName();  // no ']': an ordinary line
        } else {
            // A second entry of a key of this section, without a value or with one.
            const std::string key = KeyForLine();
            out_ += Blanks(20) + key + (rng_.Percent(70) ? "=" + Value() : std::string());
            Remember(key);
        }
        EndLine();
    }

    // The name as asked for: as in the file, with its case changed or blanks
    // around it, or a near miss.
    std::string Ask(std::string name) {
        const int kind = rng_.Below(100);
        if (kind < 45)
            name = Recased(name, false);
        else if (kind < 55)
            name = Recased(name, true);
        if (kind >= 85 && !name.empty()) {
            const std::size_t at = static_cast<std::size_t>(rng_.Below(name.size()));
            static const char kSlips[] = {' ', 'x', '_', '\xE9'};
            if (rng_.Percent(50))
                name.insert(at, 1, rng_.Pick(kSlips));
            else
                name.erase(at, 1);
        }
        if (rng_.Percent(25)) name = Blanks(100) + name;
        if (rng_.Percent(25)) name += Blanks(100);
        return name;
    }

    std::string AskedSection(const SectionPlan*& plan) {
        plan = nullptr;
        if (!askableSections_.empty() && rng_.Percent(82)) {
            const std::string& name = rng_.Pick(askableSections_);
            for (const SectionPlan& s : sections_) {
                if (s.name == name) plan = &s;
            }
            return Ask(name);
        }
        return rng_.Percent(60) ? std::string(rng_.Pick(kSectionWords)) : SectionName();
    }

    std::string AskedKey(const SectionPlan* plan) {
        const int kind = rng_.Below(100);
        if (plan && !plan->keys.empty() && kind < 72) return Ask(rng_.Pick(plan->keys));
        if (!allKeys_.empty() && kind < 85) return Ask(rng_.Pick(allKeys_));
        return KeyName();
    }

    GeneratedRead Read() {
        GeneratedRead read;
        for (int attempt = 0;; ++attempt) {
            const SectionPlan* plan = nullptr;
            read.section = AskedSection(plan);
            read.key = AskedKey(plan);
            read.section = read.section.substr(0, read.section.find('\0'));
            read.key = read.key.substr(0, read.key.find('\0'));
            if (Askable(read.section, false) && Askable(read.key, true)) break;
            if (attempt == 8) {
                read.section = "Receivers";
                read.key = "RxId";
                break;
            }
        }
        if (rng_.Percent(28)) {
            read.kind = GeneratedRead::Kind::kInt;
            read.intDef = rng_.Pick(kIntDefaults);
            return read;
        }
        read.size = rng_.Pick(kSizes);
        const int kind = rng_.Below(100);
        if (kind < 70) {
            read.def = rng_.Pick(kDefaults);
        } else if (kind < 80) {
            // The model read defaults to the section's own name.
            read.def = read.section.substr(0, 19);
        } else {
            // A default that came from an earlier read, as the maker's
            // read gives one: quotes, trailing blanks and all.
            read.def = Chars(rng_.Between(0, 19), false);
            if (rng_.Percent(25)) read.def = Quoted(read.def);
            if (rng_.Percent(25))
                read.def += std::string(static_cast<std::size_t>(rng_.Between(1, 3)), ' ');
        }
        return read;
    }
};

std::string QuotedLiteral(std::string_view s) { return "\"" + EscapeBytes(s) + "\""; }

}  // namespace

GeneratedIni GenerateIni(std::uint64_t seed, const IniShape& shape) {
    return Generator(seed, shape).Run(seed);
}

std::string EscapeBytes(std::string_view bytes) {
    std::string out;
    bool afterHex = false;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        const bool hexDigit =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        // "\x41" "b": a hex escape runs on through any hex digit after it.
        if (afterHex && hexDigit) out += "\" \"";
        afterHex = false;
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '"' || c == '\\')
            out += {'\\', c};
        else if (u >= 0x20 && u < 0x7F)
            out += c;
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(u));
            out += hex;
            afterHex = true;
        }
    }
    return out;
}

std::string DescribeRead(const GeneratedRead& read) {
    if (read.kind == GeneratedRead::Kind::kInt) {
        return "GetPrivateProfileIntA(" + QuotedLiteral(read.section) + ", " +
               QuotedLiteral(read.key) + ", " + std::to_string(read.intDef) + ", file)";
    }
    return "GetPrivateProfileStringA(" + QuotedLiteral(read.section) + ", " +
           QuotedLiteral(read.key) + ", " + QuotedLiteral(read.def) + ", out, " +
           std::to_string(read.size) + ", file)";
}

DiffRun DiffRunFromEnvironment() {
    DiffRun run{kDefaultDiffSeed, kDefaultDiffCount};
    if (const char* seed = std::getenv("QEL_DIFF_SEED")) {
        char* end = nullptr;
        const unsigned long long value = std::strtoull(seed, &end, 0);
        if (end != seed && *end == '\0') run.seed = value;
    }
    if (const char* count = std::getenv("QEL_DIFF_COUNT")) {
        char* end = nullptr;
        const long value = std::strtol(count, &end, 10);
        if (end != count && *end == '\0' && value > 0 && value <= 100000000)
            run.count = static_cast<int>(value);
    }
    return run;
}

}  // namespace qel::test
