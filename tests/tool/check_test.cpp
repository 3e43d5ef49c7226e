// The checker, called directly: one small catalogue per finding, each
// expected to yield exactly the findings listed for it, and a clean one
// that yields none.
#include "check/check.h"
#include "runner.h"

#include "support/library.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Two manufacturers, MakerA the home one (Corvane 0), then the receiver
// list and the sections given.
std::string Catalogue(const std::string& receivers, const std::string& sections) {
    return "[Manufacturers]\nCorvane=0\n0=MakerA\n1=MakerB\n\n[Receivers]\n" + receivers + "\n" +
           sections;
}

// A receiver's section with its own id and a listed manufacturer, plus extra lines.
std::string Rx(const std::string& name, int id, const std::string& extra = "") {
    // Extra may hold several keys joined by line ends. Every receiver made here belongs to MakerA,
    // which Catalogue makes the home manufacturer, so rules about home receivers apply to it;
    // fixtures that need another RxId or Manufacturer write the section out by hand.
    return "[" + name + "]\nRxId=" + std::to_string(id) + "\nManufacturer=MakerA\n" + extra + "\n";
}

// One finding a fixture must yield. Kind, section, key and the line found from "at" together
// identify it, and "says" adds a check of its wording; left null, the wording is not checked
// beyond being there.
struct Expected {
    const char* kind;
    const char* section;
    const char* key;
    // Where the finding points: the first line that starts with this text
    // after the section's header ("" for the header itself, "@0" for the
    // file as a whole); a text starting with '[' starts a header line itself.
    const char* at;
    // When given, text that the finding's effect or fix holds.
    const char* says = nullptr;
};

// An empty expected list is a claim of its own: the catalogue must yield no finding at all.
struct Case {
    const char* name;
    std::string ini;
    std::vector<Expected> expected;
};

int LineOf(const std::string& ini, const std::string& section, const std::string& at) {
    if (at == "@0") return 0;
    std::vector<std::string> lines;
    std::istringstream in(ini);
    // getline drops only the '\n'. In a CRLF text the '\r' would stay and the header comparison
    // below would fail, so fixtures located this way use plain line ends.
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    std::size_t start = 0;
    // Searches from the top for a header by how it is written, needed where that differs from the
    // name in the finding: the second section of one case is written "[ a ]" but reported as "a".
    if (!at.empty() && at[0] == '[') {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(at, 0) == 0) return static_cast<int>(i + 1);
        return -1;
    }
    // The header must equal the bracketed name exactly, and the first such line counts. An empty
    // "at" stops at the header itself, which is where a finding about an absent key points, such
    // as a missing RxId.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "[" + section + "]") {
            if (at.empty()) return static_cast<int>(i + 1);
            start = i + 1;
            break;
        }
    // If no header matched, start is still 0 and the whole file is searched. The byte-order-mark
    // cases rely on this: their first line is the mark and then the header, so it equals no
    // bracketed name, yet it is found by its prefix. The search does not stop at the next section,
    // so the first match after the header has to be the line meant: "L2" finds the bare line,
    // "L2=No" the one below it.
    for (std::size_t i = start; i < lines.size(); ++i)
        if (lines[i].rfind(at, 0) == 0) return static_cast<int>(i + 1);
    return -1;
}

// Folds the identifying parts of a finding into one string, for example "list-cut@9 [Receivers]
// 3", so that lists of findings can be sorted, compared and printed by the test framework without
// operators on Finding.
std::string Describe(const std::string& kind, int line, const std::string& section,
                     const std::string& key) {
    return kind + "@" + std::to_string(line) + " [" + section + "] " + key;
}

// The name t.ini given here is what the tests expect back in Finding::file and in the reports.
std::vector<qelvan::Finding> Check(const std::string& ini) {
    return qelvan::CheckText(ini, "t.ini");
}

// Forty characters without a blank, so the search key made from it is as long as the text. The
// other alias-length case has 41 characters, one of them a blank: there the text itself is too
// long, while its key has 40.
const std::string k40 = "AAAAAAAAAABBBBBBBBBBCCCCCCCCCCDDDDDDDDDD";

using namespace std::string_literals;

// Each row gives a name, the catalogue text and the findings it must yield, no more and no fewer.
// The order of the findings in a row is free, as the test sorts both sides. Rows that contain a
// NUL byte need the s suffix on the literal: a std::string made from a plain character pointer
// would end at the NUL and the fixture would lose the rest.
const std::vector<Case>& Cases() {
    // Several rows sit right at a limit, so count before editing them. A name key of 20 characters
    // is reported, while JAVADTRE_G3THDELTA with 18 is clean. In the integer row, receiver C has
    // 28 zeros and a 7, just the 29 characters that are converted, and gets no finding. Receiver B
    // has as many digits, but its opening quote takes one place, so the final 1 is lost and 0 is
    // read. Receiver A puts 1234 after 29 zeros and also reads as 0.
    static const std::vector<Case> cases = {
        // ---- Lists ----
        {"gap in the receiver list",
         Catalogue("0=A\n1=B\n3=C", Rx("A", 1) + Rx("B", 2) + Rx("C", 3)),
         {{"list-cut", "Receivers", "3", "3=C"}, {"unlisted-section", "C", "", ""}}},
        {"value starting with '.' ends the list",
         Catalogue("0=A\n1=.B\n2=C", Rx("A", 1) + Rx("C", 3)),
         {{"list-cut", "Receivers", "1", "1=.B"}, {"unlisted-section", "C", "", ""}}},
        {"list key with a leading zero",
         Catalogue("0=A\n01=B", Rx("A", 1)),
         {{"unused-key", "Receivers", "01", "01=B"}}},
        {"empty list value",
         Catalogue("0=A\n1=", Rx("A", 1)),
         {{"empty-name", "Receivers", "1", "1="}, {"no-section", "Receivers", "1", "1="}}},
        {"list without key 0", Catalogue("", ""), {{"empty-list", "Receivers", "", ""}}},
        {"list whose key 0 is the end mark",
         Catalogue("0=.Retired", ""),
         {{"empty-list", "Receivers", "0", "0=", "'.Retired', starts with '.'"}}},
        {"no receiver list",
         "[Manufacturers]\nCorvane=0\n0=MakerA\n",
         {{"missing-section", "Receivers", "", "@0"}}},
        {"no manufacturer list",
         "[Receivers]\n0=A\n\n" + Rx("A", 1),
         {{"missing-section", "Manufacturers", "", "@0"},
          {"unknown-manufacturer", "A", "Manufacturer", "Manufacturer="}}},

        // ---- Names ----
        {"name key of 20 characters",
         Catalogue("0=ABCDEFGHIJKLMNOPQRST", Rx("ABCDEFGHIJKLMNOPQRST", 1)),
         {{"name-length", "Receivers", "0", "0="}}},
        {"name longer than 20 characters",
         Catalogue("0=ABCDEFGHIJKLMNOPQRSTUV", Rx("ABCDEFGHIJKLMNOPQRSTUV", 1)),
         {{"name-length", "Receivers", "0", "0="},
          {"no-section", "Receivers", "0", "0="},
          {"unlisted-section", "ABCDEFGHIJKLMNOPQRSTUV", "", ""}}},
        {"21 characters whose cut search key is the name key: found by name as written",
         Catalogue("0=ABCDEFGHIJKLMNOPQRS T", Rx("ABCDEFGHIJKLMNOPQRS", 1)),
         {{"name-length", "Receivers", "0", "0=",
           "a lookup by name with the name as written matches it, a lookup by name or alias "
           "does not"}}},
        {"20 characters with a blank: the name as written is not found by name",
         Catalogue("0=ABCDE FGHIJKLMNOPQRS", Rx("ABCDE FGHIJKLMNOPQRS", 1)),
         {{"name-length", "Receivers", "0", "0="}}},
        {"name shadowed by an earlier name",
         Catalogue("0=Model 1\n1=model1", Rx("Model 1", 1) + Rx("model1", 2)),
         {{"shadowed-name", "Receivers", "1", "1="}}},
        {"name shadowed by an earlier alias",
         Catalogue("0=A\n1=B", Rx("A", 1, "AliasN=1\nAlias0=b") + Rx("B", 2)),
         {{"shadowed-name", "Receivers", "1", "1="}}},
        {"name taken by an alias for one lookup and by an earlier name for the other",
         Catalogue("0=R0\n1=X\n2=X", Rx("R0", 1, "AliasN=1\nAlias0=X") + Rx("X", 2)),
         {{"shadowed-name", "Receivers", "1", "1=", "only the lookup by name finds this one"},
          {"shadowed-name", "Receivers", "2", "2=", "neither lookup finds this one"}}},
        {"two list entries name one section: reported once, its keys checked once",
         Catalogue("0=X\n1=x", Rx("X", 2, "AliasN=1\nAlias0=xa\nEnable=No")),
         {{"shadowed-name", "Receivers", "1", "1=", "names the same section [X]"},
          {"unused-key", "X", "Enable", "Enable="}}},
        {"alias shadowed by an earlier name",
         Catalogue("0=A\n1=B", Rx("A", 1) + Rx("B", 2, "AliasN=1\nAlias0= a ")),
         {{"shadowed-alias", "B", "Alias0", "Alias0="}}},
        {"name holding a tab",
         Catalogue("0=Model\t12", Rx("Model\t12", 1)),
         {{"control-byte", "Receivers", "0", "0=", "'Model\\x0912' holds a control byte"}}},

        // ---- Ids ----
        {"id given twice",
         Catalogue("0=A\n1=B", Rx("A", 5) + Rx("B", 5)),
         {{"shared-id", "B", "RxId", "RxId="}}},
        {"ids left at 255",
         Catalogue("0=A\n1=B", "[A]\nManufacturer=MakerA\n[B]\nManufacturer=MakerA\n"),
         {{"shared-id", "B", "RxId", ""}}},
        {"id shared with a listed receiver that has no section",
         Catalogue("0=Ghost\n1=Real",
                   "[Real]\nRxId=255\nManufacturer=MakerA\nAliasN=1\nAlias0=RealAlias\n"),
         {{"no-section", "Receivers", "0", "0="},
          {"shared-id", "Real", "RxId", "RxId=",
           "'Ghost' (key 0 of [Receivers]), which has no section"}}},
        {"old id of two home receivers with L2",
         Catalogue("0=A\n1=B", Rx("A", 1, "OldRxId=3") + Rx("B", 2, "OldRxId=3")),
         {{"shared-old-id", "B", "OldRxId", "OldRxId="}}},

        // ---- Aliases ----
        {"alias keys beyond AliasN",
         Catalogue("0=A", Rx("A", 1, "AliasN=1\nAlias0=x\nAlias1=y")),
         {{"alias-count-low", "A", "AliasN", "AliasN="}}},
        {"alias keys without AliasN",
         Catalogue("0=A", Rx("A", 1, "Alias0=x")),
         {{"alias-count-low", "A", "AliasN", ""}}},
        {"missing alias key",
         Catalogue("0=A", Rx("A", 1, "AliasN=3\nAlias0=x\nAlias2=z")),
         {{"alias-gap", "A", "AliasN", "AliasN="}}},
        {"alias skipped by its '.'",
         Catalogue("0=A", Rx("A", 1, "AliasN=2\nAlias0=.x\nAlias1=y")),
         {{"alias-gap", "A", "AliasN", "AliasN="}}},
        {"alias keys beyond AliasN and a gap below it: one fix for both",
         Catalogue("0=A", Rx("A", 1, "AliasN=2\nAlias0=a\nAlias2=c\nAlias3=d")),
         {{"alias-count-low", "A", "AliasN", "AliasN=",
           "number the aliases Alias0 ... Alias2 without a gap and set AliasN=3"},
          {"alias-gap", "A", "AliasN", "AliasN=",
           "number the aliases Alias0 ... Alias2 without a gap and set AliasN=3"}}},
        {"alias key of 40 characters",
         Catalogue("0=A", Rx("A", 1, "AliasN=1\nAlias0=" + k40)),
         {{"alias-length", "A", "Alias0", "Alias0="}}},
        {"alias holding a control byte",
         Catalogue("0=A", Rx("A", 1, "AliasN=2\nAlias0=M\x01" "12\nAlias1=M 12")),
         {{"control-byte", "A", "Alias0", "Alias0=", "'M\\x0112' holds a control byte"}}},
        {"alias cut at 40 characters",
         Catalogue("0=A", Rx("A", 1, "AliasN=1\nAlias0=" + std::string(38, 'x') + " yz")),
         {{"alias-length", "A", "Alias0", "Alias0="}}},

        // ---- Manufacturers ----
        {"manufacturer not listed",
         Catalogue("0=A", "[A]\nRxId=1\nManufacturer=Makr A\n"),
         {{"unknown-manufacturer", "A", "Manufacturer", "Manufacturer="}}},
        {"no Manufacturer key and no 'Unknown' listed",
         Catalogue("0=A", "[A]\nRxId=1\n"),
         {{"unknown-manufacturer", "A", "Manufacturer", ""}}},
        {"manufacturer name key of 20 characters",
         "[Manufacturers]\nCorvane=0\n0=MakerA\n1=ABCDEFGHIJKLMNOPQRSTU\n[Receivers]\n0=A\n" +
             Rx("A", 1),
         {{"manufacturer-name", "Manufacturers", "1", "1="}}},
        {"manufacturer listed twice",
         "[Manufacturers]\nCorvane=0\n0=MakerA\n1=maker a\n[Receivers]\n0=A\n" + Rx("A", 1),
         {{"shadowed-manufacturer", "Manufacturers", "1", "1="}}},
        {"quoted manufacturer that fills its 20-byte field loses a character",
         "[Manufacturers]\nCorvane=0\n0=MakerA\n1=ABCDEFGHIJKLMNOPQR\n[Receivers]\n0=A\n[A]\n"
         "RxId=1\nManufacturer=\"ABCDEFGHIJKLMNOPQRS\"\n",
         {{"value-cut", "A", "Manufacturer", "Manufacturer=",
           "linked to 'ABCDEFGHIJKLMNOPQR' (key 1 of [Manufacturers])"}}},
        {"Corvane names no manufacturer",
         "[Manufacturers]\nCorvane=5\n0=MakerA\n[Receivers]\n0=A\n" + Rx("A", 1),
         {{"home-manufacturer", "Manufacturers", "Corvane", "Corvane="}}},

        // ---- Values ----
        {"L2 written Y", Catalogue("0=A", Rx("A", 1, "L2=Y")), {{"flag-value", "A", "L2", "L2="}}},
        {"Enabled written 1 and L2 empty",
         Catalogue("0=A", Rx("A", 1, "Enabled=1\nL2=")),
         {{"flag-value", "A", "Enabled", "Enabled="}, {"flag-value", "A", "L2", "L2="}}},
        {"Enabled written True",
         Catalogue("0=A", Rx("A", 1, "Enabled=True")),
         {{"flag-value", "A", "Enabled", "Enabled="}}},
        {"tokens that are no numbers",
         Catalogue("0=A", Rx("A", 1, "Parms=1;x;1,5\nParms0=1;0x10;1e999")),
         {{"number-token", "A", "Parms", "Parms="}, {"number-token", "A", "Parms0", "Parms0="}}},
        {"more numbers than are read",
         Catalogue("0=A", Rx("A", 1, "Parms=1;2;3;4;5;6;7;8;9;10;11\nParms4=1;2;3;4;5")),
         {{"extra-tokens", "A", "Parms", "Parms="}, {"extra-tokens", "A", "Parms4", "Parms4="}}},
        {"row made only of separators",
         Catalogue("0=A", Rx("A", 1, "Parms2=;;")),
         {{"no-numbers", "A", "Parms2", "Parms2="}}},
        {"integer beyond 16 bits",
         Catalogue("0=A", "[A]\nRxId=70000\nManufacturer=MakerA\n"),
         {{"integer-range", "A", "RxId", "RxId="}}},
        {"Corvane beyond 16 bits",
         "[Manufacturers]\nCorvane=65536\n0=MakerA\n[Receivers]\n0=A\n" + Rx("A", 1),
         {{"integer-range", "Manufacturers", "Corvane", "Corvane="}}},
        {"integers that do not parse",
         Catalogue("0=A\n1=B", Rx("A", 1, "OldRxId=abc") + "[B]\nRxId=\nManufacturer=MakerA\n"),
         {{"integer-form", "A", "OldRxId", "OldRxId="}, {"integer-form", "B", "RxId", "RxId="}}},
        {"integers longer than the 29 characters an integer read converts",
         Catalogue("0=A\n1=B\n2=C",
                   "[A]\nRxId=" + std::string(29, '0') + "1234\nManufacturer=MakerA\n" +
                       Rx("B", 2, "OldRxId=\"" + std::string(28, '0') + "1\"") +
                       Rx("C", 3, "OldRxId=" + std::string(28, '0') + "7")),
         {{"integer-form", "A", "RxId", "RxId=", "read as 0, not as written"},
          {"integer-form", "B", "OldRxId", "OldRxId=", "read as 0, not as written"}}},
        {"value longer than the loader's buffer",
         Catalogue("0=A", Rx("A", 1, "Parms=" + std::string(60, '1') + ";" + std::string(70, '2'))),
         {{"value-cut", "A", "Parms", "Parms="}}},
        {"Blue Book value cut",
         Catalogue("0=A", Rx("A", 1, "BBModel=ABCDEFGHIJ\nBBNGSCode=1234")),
         {{"value-cut", "A", "BBModel", "BBModel="},
          {"value-cut", "A", "BBNGSCode", "BBNGSCode="}}},

        // ---- Sections and keys nothing reads ----
        {"listed receiver without a section",
         Catalogue("0=A\n1=B", Rx("A", 1)),
         {{"no-section", "Receivers", "1", "1="}}},
        {"section no list entry names",
         Catalogue("0=A", Rx("A", 1) + Rx("Z", 9)),
         {{"unlisted-section", "Z", "", ""}}},
        {"section given twice",
         Catalogue("0=A", Rx("A", 1) + "[ a ]\nL2=No\n"),
         {{"duplicate-section", "a", "", "[ a ]"}}},
        {"key given twice",
         Catalogue("0=A", Rx("A", 1, "L2=No\nl2=Yes")),
         {{"duplicate-key", "A", "l2", "l2="}}},
        {"line without '='",
         Catalogue("0=A", Rx("A", 1, "L2\nL2=No")),
         {{"no-value-line", "A", "L2", "L2"}, {"duplicate-key", "A", "L2", "L2=No"}}},
        {"NUL byte after a blank in a key name",
         Catalogue("0=A", Rx("A", 1, "ab \0=1\nab=2"s)),
         {{"unused-key", "A", "ab ", "ab ", "NUL byte"}, {"unused-key", "A", "ab", "ab="}}},
        {"NUL byte after a blank in a section name",
         Catalogue("0=A", Rx("A", 1) + "[S \0]\nx=1\n"s),
         {{"unlisted-section", "S ", "", "[S ", "NUL byte"}}},
        {"misspelt and malformed receiver keys",
         Catalogue("0=A", Rx("A", 1, "Enable=No\nAlias01=x\nParms10=1")),
         {{"unused-key", "A", "Enable", "Enable="},
          {"unused-key", "A", "Alias01", "Alias01="},
          {"unused-key", "A", "Parms10", "Parms10="}}},
        {"keys of [Unknown] that are no rows, and bad rows there",
         Catalogue("0=A", Rx("A", 1) + "[Unknown]\nRxId=3\nParms3=1;x\n"),
         {{"unused-key", "Unknown", "RxId", "RxId="},
          {"number-token", "Unknown", "Parms3", "Parms3="}}},

        // ---- A byte-order mark ----
        {"UTF-8 byte-order mark before [Manufacturers]",
         "\xEF\xBB\xBF[Manufacturers]\nCorvane=0\n; makers\n0=MakerA\n1=MakerB\n\n"
         "[Receivers]\n0=A\n" +
             Rx("A", 1),
         {{"byte-order-mark", "Manufacturers", "", "\xEF\xBB\xBF[",
           "does not see [Manufacturers], and the 3 key lines after it (lines 2 to 6) belong to "
           "no section"},
          {"unknown-manufacturer", "A", "Manufacturer", "Manufacturer="}}},
        {"UTF-8 byte-order mark before [Receivers]",
         "\xEF\xBB\xBF[Receivers]\n0=A\n[Manufacturers]\nCorvane=0\n0=MakerA\n" + Rx("A", 1),
         {{"byte-order-mark", "Receivers", "", "\xEF\xBB\xBF[", "the catalogue has no receivers"},
          {"unlisted-section", "A", "", ""}}},
        {"UTF-8 byte-order mark before a comment: nothing is lost",
         "\xEF\xBB\xBF; catalogue\n" + Catalogue("0=A", Rx("A", 1)),
         {}},

        // ---- ';' after a value ----
        {"';' after an alias",
         Catalogue("0=A", Rx("A", 1, "AliasN=1\nAlias0=NetR9   ; as typed in the field")),
         {{"inline-comment", "A", "Alias0", "Alias0=",
           "the value is 'NetR9   ; as typed in the field'; the alias is stored as 'NetR9   ; as "
           "typed in the field' with the key 'NetR9;astypedinthefield'"}}},
        {"';' after a receiver name",
         Catalogue("0=A ; first", Rx("A", 1)),
         {{"inline-comment", "Receivers", "0", "0=", "the section read for it, is 'A ; first'"},
          {"no-section", "Receivers", "0", "0="},
          {"unlisted-section", "A", "", ""}}},
        {"';' after a manufacturer, a list entry and a Blue Book value",
         "[Manufacturers]\nCorvane=0\n0=MakerA\n1=MakerB ; spare\n[Receivers]\n0=A\n"
         "[A]\nRxId=1\nManufacturer=MakerA ; home\nBBModel=M1;x\n",
         {{"inline-comment", "Manufacturers", "1", "1=",
           "the manufacturer's name is 'MakerB ; spare'"},
          {"inline-comment", "A", "Manufacturer", "Manufacturer=",
           "the receiver's manufacturer is 'MakerA ; home'"},
          {"unknown-manufacturer", "A", "Manufacturer", "Manufacturer="},
          {"inline-comment", "A", "BBModel", "BBModel=", "'BBModel=M1'"}}},
        {"';' after a number and after flags",
         Catalogue("0=A",
                   "[A]\nRxId=5 ; new\nManufacturer=MakerA\nL2=Yes ; dual\nEnabled=No;off\n"),
         {{"inline-comment", "A", "RxId", "RxId=", "the number read is 5"},
          {"inline-comment", "A", "L2", "L2=", "the flag is clear"},
          {"inline-comment", "A", "Enabled", "Enabled=", "'Enabled=No'"}}},

        // ---- Names that do not fit ----
        {"IGS name of 20 characters with blanks",
         Catalogue("0=JAVAD TRE_G3TH DELTA", Rx("JAVAD TRE_G3TH DELTA", 1)),
         {{"name-length", "Receivers", "0", "0=",
           "'JAVAD TRE_G3TH DELT', whose key 'JAVADTRE_G3THDELT' is one short"}}},
        {"IGS name of 20 characters with blanks: the fix names a name that fits",
         Catalogue("0=JAVAD TRE_G3TH DELTA", Rx("JAVAD TRE_G3TH DELTA", 1)),
         {{"name-length", "Receivers", "0", "0=", "for example 'JAVADTRE_G3THDELTA'"}}},
        {"name of 20 characters without blanks: the fix adds the full name as an alias",
         Catalogue("0=ABCDEFGHIJKLMNOPQRST", Rx("ABCDEFGHIJKLMNOPQRST", 1)),
         {{"name-length", "Receivers", "0", "0=",
           "for example 'ABCDEFGHIJKLMNOPQRS', and give the full name as an alias "
           "(Alias0=ABCDEFGHIJKLMNOPQRST and AliasN=1)"}}},
        {"name that fits after the fix",
         Catalogue("0=JAVADTRE_G3THDELTA", Rx("JAVADTRE_G3THDELTA", 1)),
         {}},

        // ---- Empty catalogues ----
        {"empty file",
         "",
         {{"missing-section", "Manufacturers", "", "@0", "the catalogue has no manufacturers"},
          {"missing-section", "Receivers", "", "@0", "the catalogue has no receivers"}}},
        {"lists without entries",
         "[Manufacturers]\nCorvane=0\n[Receivers]\n0=.\n",
         {{"empty-list", "Manufacturers", "", "", "the catalogue has no manufacturers"},
          {"empty-list", "Receivers", "0", "0=", "the catalogue has no receivers"}}},

        {"key in [Manufacturers] that is no list key",
         "[Manufacturers]\nCorvane=0\n0=MakerA\nCount=1\n[Receivers]\n0=A\n" + Rx("A", 1),
         {{"unused-key", "Manufacturers", "Count", "Count="}}},
    };
    return cases;
}

// Compares the complete set of findings for each fixture, so a rule that starts to fire on another
// rule's fixture fails here too. Lines, kinds, sections and keys are compared as one list, and the
// wording separately.
TEST(Check, EachConstructYieldsExactlyItsFindings) {
    for (const Case& c : Cases()) {
        std::vector<std::string> want, got;
        std::vector<std::pair<std::string, std::string>> texts;  // finding, what it says
        for (const Expected& e : c.expected) {
            const int line = LineOf(c.ini, e.section, e.at);
            // A negative line means the fixture and its expectation do not fit together, not that
            // the checker is wrong. The assertion ends the whole test, so later cases do not run
            // until it is put right.
            ASSERT_GE(line, 0) << c.name << ": the fixture has no line for " << e.at;
            want.push_back(Describe(e.kind, line, e.section, e.key));
            // The description is copied now, while want.back() is still this finding; after the
            // sort below, its position would say nothing.
            if (e.says) texts.emplace_back(want.back(), e.says);
        }
        const std::vector<qelvan::Finding> findings = Check(c.ini);
        for (const qelvan::Finding& f : findings) {
            // got[i] describes findings[i] as long as got is unsorted. The wording loop below
            // depends on that pairing, so it has to run before the sort.
            got.push_back(Describe(f.kind, f.line, f.section, f.key));
            EXPECT_EQ(f.file, "t.ini") << c.name;
            // Holds for every finding of every fixture, whether its wording is checked or not:
            // both the effect and the fix must have some text.
            EXPECT_FALSE(f.effect.empty() || f.fix.empty()) << c.name << ": " << got.back();
        }
        // A finding that never appeared is passed over silently here, because the comparison of
        // the two lists reports it. Should two findings have the same description, each of them
        // must hold the text. Effect and fix are searched as one string, so a row may quote
        // either.
        for (const auto& [at, says] : texts) {
            for (std::size_t i = 0; i < findings.size(); ++i) {
                if (got[i] != at) continue;
                EXPECT_NE((findings[i].effect + " " + findings[i].fix).find(says),
                          std::string::npos)
                    << c.name << ": " << findings[i].effect << " / " << findings[i].fix;
            }
        }
        // Sorting removes the order but keeps repeats, so a finding reported twice where it is
        // expected once still makes the lists differ.
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << c.name;
    }
}

// Checks wording only: a row names one kind, and findings of other kinds in its catalogue are
// ignored, as the previous test is the one that demands complete lists.
TEST(Check, FindingsSayWhatTheLibraryDoes) {
    // The effect names the stored value or the consequence, not only the rule.
    struct Row {
        // The numbers are what a 16-bit read leaves: 70000 - 65536 = 4464. Texts that stop being a
        // number partway keep their leading part, so 12abc gives 12 and the token 1,5 gives 1.
        std::string ini, kind, says;
    } rows[] = {
        {Catalogue("0=A", "[A]\nRxId=70000\nManufacturer=MakerA\n"), "integer-range", "as 4464"},
        {Catalogue("0=A", Rx("A", 1, "OldRxId=12abc")), "integer-form", "reads it as 12"},
        {Catalogue("0=A", Rx("A", 1, "Enabled=Y")), "flag-value", "is disabled"},
        {Catalogue("0=A", "[A]\nRxId=1\nManufacturer=Makr A\n"), "unknown-manufacturer",
         "counts as a home receiver because Corvane is 0"},
        {Catalogue("0=A", Rx("A", 1, "Parms=1;2.5d1;1,5")), "number-token", "'1,5' reads as 1"},
        {Catalogue("0=A", Rx("A", 1, "Enable=No")), "unused-key", "did you mean 'Enabled'?"},
        {Catalogue("0=A\n1=B", Rx("A", 1, "AliasN=1\nAlias0=B") + Rx("B", 2)), "shadowed-name",
         "through its alias 'B' (Alias0)"},
    };
    for (const Row& row : rows) {
        // Without this flag, a row whose finding vanished altogether would pass, since the loop
        // would have nothing to check.
        bool seen = false;
        for (const qelvan::Finding& f : Check(row.ini))
            if (f.kind == row.kind) {
                seen = true;
                EXPECT_NE((f.effect + " " + f.fix).find(row.says), std::string::npos)
                    << row.kind << ": " << f.effect << " / " << f.fix;
            }
        EXPECT_TRUE(seen) << row.kind;
    }
}

// count lines, line(i) for i = from, from + 1, ...
std::string Lines(int from, int count, const std::function<std::string(int)>& line) {
    // The last index is from + count - 1, so Lines(1, 32767, ...) covers 1 to 32767. Each result
    // gets a line end, and a result may itself hold several lines, as the receiver sections of the
    // last shape below do.
    std::string out;
    for (int i = from; i < from + count; ++i)
        out += line(i) + "\n";
    return out;
}

// The stem followed by i in six digits: names like these differ only near their end.
std::string LongName(const char* stem, int i) {
    // The results stay within the name limits, so length findings do not get in the way:
    // ReceiverModel and six digits make 19 characters, Manufacturer and six digits 18. The buffer
    // has room for a stem of 25 characters with six digits; snprintf would cut a longer one, and
    // the names would no longer differ.
    char name[32];
    std::snprintf(name, sizeof name, "%s%06d", stem, i);
    return name;
}

TEST(Check, LargeCataloguesTakeTimeInProportion) {
    // Files of shapes in which a check that compares every item with every
    // other takes 20 seconds or more even in an optimised build; a check
    // in proportion to the size takes a fraction of a second natively and
    // under Wine and about two with sanitizers, so a slow machine stays well
    // inside the limit.
    constexpr double kLimitSeconds = 10;
    // Each shape multiplies two large counts for a check that works pair by pair. In the first,
    // comparing each of the 100,000 lines with those before it would take about five billion
    // comparisons.
    const struct {
        const char* name;
        std::string ini;
        const char* kind;  // of the findings the file yields
    } shapes[] = {
        {"100,000 lines without '=' in one section",
         Catalogue("0=A", "[A]\n" + Lines(0, 100000,
                                         [](int i) { return "word" + std::to_string(i); })),
         "no-value-line"},
        {"32,768 list entries naming one section of 600 unknown keys",
         Catalogue(Lines(0, 32768, [](int i) { return std::to_string(i) + "=A"; }),
                   Rx("A", 1, Lines(0, 600, [](int i) {
                          // All 32,768 list entries lead to this one section. Going through its
                          // 600 keys again for each entry would mean 19,660,800 key checks and as
                          // many chances to repeat a finding.
                          return "junk" + std::to_string(i) + "=1";
                      }))),
         "shadowed-name"},
        {"40,000 sections, none listed, and 32,767 list entries past the list's end",
         Catalogue(Lines(1, 32767,
                         [](int i) {
                             // Numbering starts at 1, so key 0 is absent and the list ends before
                             // its first entry. The sections are numbered from 40000 and these
                             // names stop at 32767, so no section matches an entry, and a plain
                             // search would compare all 40,000 with all 32,767 in vain.
                             return std::to_string(i) + "=" + LongName("ReceiverModel", i);
                         }),
                   Lines(0, 40000,
                         [](int i) { return "[" + LongName("ReceiverModel", 40000 + i) + "]"; })),
         "unlisted-section"},
        {"32,768 manufacturers, the last one the first again, and 16,384 receivers linked to "
         "the one before",
         "[Manufacturers]\nCorvane=0\n" +
             Lines(0, 32768, [](int i) {
                 // The remainder is 0 for i = 32767, so the last entry repeats the first name
                 // while those from 0 to 32766 are all different. A search for the duplicate from
                 // the near end would have to cross the whole list.
                 return std::to_string(i) + "=" + LongName("Manufacturer", i % 32767);
             }) +
             "[Receivers]\n" +
             Lines(0, 16384, [](int i) { return std::to_string(i) + "=R" + std::to_string(i); }) +
             Lines(0, 16384, [](int i) {
                 // Every receiver names the manufacturer with key 32766, the last different one. A
                 // search from the front would pass 32,767 names for each of 16,384 receivers,
                 // over 500 million comparisons.
                 return "[R" + std::to_string(i) + "]\nRxId=" + std::to_string(i) +
                        "\nManufacturer=" + LongName("Manufacturer", 32766);
             }),
         "shadowed-manufacturer"},
    };
    for (const auto& shape : shapes) {
        // The catalogue text was built along with the table, so only the check is timed. A steady
        // clock is used because a change of the system time would distort the result.
        const auto start = std::chrono::steady_clock::now();
        const std::vector<qelvan::Finding> findings = Check(shape.ini);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took.count(), kLimitSeconds) << shape.name;
        // Shows that the check really reached the part the shape puts under load; returning early
        // with no findings would be fast as well.
        EXPECT_TRUE(std::any_of(findings.begin(), findings.end(),
                                [&](const qelvan::Finding& f) { return f.kind == shape.kind; }))
            << shape.name;
    }
}

// The counterpart of the fixtures above: forms that look close to a finding but are read in full.
// The old id 7 is the closest, since two home receivers share it, which is reported when both have
// L2; here Model3 is set to L2=NO.
TEST(Check, CleanCatalogueHasNoFindings) {
    // Everything here is read as written: case and blanks in names, "Yes"
    // and "No" in any case, d exponents, an old id shared by an L2 and a
    // single-frequency home receiver, a listed [Unknown] with a row,
    // comments and CRLF line ends.
    std::string ini =
        "; sample\r\n[Manufacturers]\r\nCorvane=1\r\n0=Unknown\r\n1=MakerA\r\n2=Maker B\r\n\r\n"
        "[Receivers]\r\n0=Model1\r\n1=Model 2\r\n2=Unknown\r\n3=Model3\r\n4=.\r\n\r\n"
        "[Model1]\r\nRxId=1\r\nOldRxId=7\r\nManufacturer=maker a\r\nL2=yes\r\nEnabled=NO\r\n"
        "AliasN=2\r\nAlias0=M1\r\nAlias1=Model One\r\nParms=1;2.4d-1; 3 ;;1E2\r\nParms0=1;2;3;4\r\n"
        "BBNGSCode=001\r\nBBModel=M1\r\n\r\n"
        "[Model 2]\r\nRxId=2\r\nManufacturer=MakerB\r\nL2=No\r\nParms3=0.5\r\n\r\n"
        "[Unknown]\r\nRxId=0\r\n; no manufacturer: Unknown is listed\r\nParms9=1;1;1;1\r\n\r\n"
        "[Model3]\r\nRxId=-3\r\nOldRxId=7\r\nManufacturer=MakerA\r\nL2=NO\r\nAliasN=0\r\n";
    // The findings are collected as text and compared with an empty list, so a failure prints what
    // was found instead of only a count.
    std::vector<std::string> got;
    for (const qelvan::Finding& f : Check(ini))
        got.push_back(Describe(f.kind, f.line, f.section, f.key));
    EXPECT_EQ(got, std::vector<std::string>{});
}

// Runs the checker on a real file through CheckFile, which takes the path to open and, separately,
// the name to show in findings.
TEST(Check, SampleCatalogueShowsOnlyItsTwoAliasGaps) {
    const std::string path = (qeltool::SampleFolder() / "receiver.ini").string();
    std::vector<qelvan::Finding> findings;
    ASSERT_TRUE(qelvan::CheckFile(path, "receiver.ini", &findings)) << path;
    std::vector<std::string> got;
    // Line numbers are left out on purpose of the comparison, so the sample can gain or lose lines
    // elsewhere. The list is not sorted, so the order of the two findings does matter.
    for (const qelvan::Finding& f : findings)
        got.push_back(f.kind + " [" + f.section + "] " + f.key);
    EXPECT_EQ(got, (std::vector<std::string>{"alias-gap [ModelB200] AliasN",
                                             "alias-gap [ModelD3] AliasN"}));
}

// The list starts with one blank finding, so the last check proves that a failed read empties what
// the caller passed in and does not merely leave it alone.
TEST(Check, UnreadableFileIsNoCatalogue) {
    std::vector<qelvan::Finding> findings{{}};
    qeltest::TempDir dir;
    EXPECT_FALSE(
        qelvan::CheckFile((dir.path() / "missing.ini").string(), "missing.ini", &findings));
    // A folder exists, unlike the missing file above, so testing for existence would not be
    // enough: it has to fail because it cannot be read as a file.
    EXPECT_FALSE(qelvan::CheckFile(dir.path().string(), "folder", &findings));
    EXPECT_TRUE(findings.empty());
}

// The catalogue is built for two findings of different shape: one with a key (L2 in [A]) and one
// about a whole section ([Z], which no list entry names), whose key is empty.
TEST(Check, ReportFormats) {
    const std::string ini = Catalogue("0=A", Rx("A", 1, "L2=Y")) + "[Z]\n";
    const std::vector<qelvan::Finding> findings = Check(ini);
    ASSERT_EQ(findings.size(), 2u);
    const int l2Line = LineOf(ini, "A", "L2=");
    // The effect and fix are copied from the findings, so this pins only the layout: file and
    // line, the section, the key if there is one, the fix on an indented line of its own and the
    // count at the end. For [Z] the colon follows the section directly.
    EXPECT_EQ(qelvan::FindingsText(findings, "t.ini"),
              "t.ini:" + std::to_string(l2Line) + ": [A] L2: " + findings[0].effect +
                  "\n    fix: " + findings[0].fix + "\nt.ini:" +
                  std::to_string(LineOf(ini, "Z", "")) + ": [Z]: " + findings[1].effect +
                  "\n    fix: " + findings[1].fix + "\nt.ini: 2 findings\n");
    EXPECT_EQ(qelvan::FindingsText({}, "t.ini"), "t.ini: no findings\n");

    // Writing the document out and parsing it again tests the text a reader would get. It also
    // covers the encoding, as dump throws on a string that is not valid UTF-8.
    const nlohmann::json doc =
        nlohmann::json::parse(qelvan::FindingsJson(findings, "t.ini").dump());
    EXPECT_EQ(doc["file"], "t.ini");
    EXPECT_EQ(doc["count"], 2);
    EXPECT_EQ(doc["findings"][0]["kind"], "flag-value");
    EXPECT_EQ(doc["findings"][0]["line"], l2Line);
    EXPECT_EQ(doc["findings"][0]["section"], "A");
    EXPECT_EQ(doc["findings"][0]["key"], "L2");
    // A finding without a key has an empty string here, so the field is present in both findings.
    EXPECT_EQ(doc["findings"][1]["key"], "");

    // A finding about the file as a whole has no line; text from the ANSI
    // code page comes out as UTF-8.
    const nlohmann::json whole = nlohmann::json::parse(
        qelvan::FindingsJson(Check("[Manufacturers]\n0=Mod\xE8le\n"), "t.ini").dump());
    EXPECT_TRUE(whole["findings"][0]["line"].is_null());
    const nlohmann::json ansi = nlohmann::json::parse(
        qelvan::FindingsJson({{"t.ini", 1, "Mod\xE8le", "", "x", "e", "f"}}, "t.ini").dump());
    // The single byte E8 becomes the two bytes C3 A8, the UTF-8 form of the same letter. The
    // finding is built by hand, so the conversion is tested apart from the check.
    EXPECT_EQ(ansi["findings"][0]["section"], "Mod\xC3\xA8le");
}

// A name-length finding is a note only when nothing a host gets changes:
// the name is stored whole and its full text is also its own alias.
TEST(Check, NotesAreOnlyWhatChangesNothingAHostGets) {
    // The flag tells whether the name-length finding of the row must be a note; it also settles
    // whether the catalogue has any error.
    struct Row {
        const char* name;
        std::string ini;
        bool note;
    };
    // Completed by each row with the alias text. AliasN=1 matches the single Alias0, since another
    // count would bring in alias findings and spoil the rows that must have no errors.
    const std::string alias = "AliasN=1\nAlias0=";
    // The rows that count as notes have an alias on the same receiver whose key equals that of the
    // full name; case and blanks make no difference, so "javad tre_g3thdelta" serves as well. The
    // others each miss one condition: no alias, another text, another receiver, or a name of 22
    // characters that is itself cut, which an alias does not make up for.
    for (const Row& r : {
             Row{"20 characters with a blank, the full name an alias",
                 Catalogue("0=JAVAD TRE_G3TH DELTA", Rx("JAVAD TRE_G3TH DELTA", 1, alias + "JAVAD TRE_G3TH DELTA")),
                 true},
             Row{"the alias spelt otherwise, with the same key",
                 Catalogue("0=JAVAD TRE_G3TH DELTA", Rx("JAVAD TRE_G3TH DELTA", 1, alias + "javad tre_g3thdelta")),
                 true},
             Row{"20 characters without blanks, the full name an alias",
                 Catalogue("0=ABCDEFGHIJKLMNOPQRST", Rx("ABCDEFGHIJKLMNOPQRST", 1, alias + "ABCDEFGHIJKLMNOPQRST")),
                 true},
             Row{"no alias", Catalogue("0=JAVAD TRE_G3TH DELTA", Rx("JAVAD TRE_G3TH DELTA", 1)), false},
             Row{"an alias of another text",
                 Catalogue("0=JAVAD TRE_G3TH DELTA", Rx("JAVAD TRE_G3TH DELTA", 1, alias + "JAVAD TRE_G3TH")),
                 false},
             Row{"the full name an alias of another receiver",
                 Catalogue("0=JAVAD TRE_G3TH DELTA\n1=B",
                           Rx("JAVAD TRE_G3TH DELTA", 1) + Rx("B", 2, alias + "JAVAD TRE_G3TH DELTA")),
                 false},
             Row{"a name cut to 20 characters",
                 Catalogue("0=ABCDEFGHIJKLMNOPQRSTUV", Rx("ABCDEFGHIJKLMNOPQRST", 1, alias + "ABCDEFGHIJKLMNOPQRSTUV")),
                 false},
         }) {
        SCOPED_TRACE(r.name);
        const std::vector<qelvan::Finding> findings = Check(r.ini);
        // An empty result would let the loop below pass without checking anything.
        ASSERT_FALSE(findings.empty());
        for (const qelvan::Finding& f : findings) {
            const bool note = f.severity == qelvan::Severity::kNote;
            // Works in both directions: in a note row, name-length must be a note and any other
            // kind must not be, while in the remaining rows nothing may be a note.
            EXPECT_EQ(note, r.note && f.kind == "name-length") << f.kind << ": " << f.effect;
        }
        // Notes do not count as errors, so the count is zero exactly in the note rows. This also
        // shows that those rows yield no other finding that would count.
        EXPECT_EQ(qelvan::ErrorCount(findings) == 0, r.note);
    }
}

// Follows one note and one error through the text report, the JSON report and the filter by kind.
// The note comes from the list entry near the top of the file, the error from the section of A
// further down.
TEST(Check, NotesAreListedAndCountedApart) {
    const std::string ini = Catalogue("0=JAVAD TRE_G3TH DELTA\n1=A",
                                      Rx("JAVAD TRE_G3TH DELTA", 1, "AliasN=1\nAlias0=JAVAD TRE_G3TH DELTA") +
                                          Rx("A", 2, "L2=Y"));
    const std::vector<qelvan::Finding> findings = Check(ini);
    ASSERT_EQ(findings.size(), 2u);
    // Fixes the starting order, on which the next checks rest: the text report has to turn it
    // round, and findings[0] is used further down as the note alone.
    ASSERT_EQ(findings[0].severity, qelvan::Severity::kNote);  // line order: the note first
    const std::string text = qelvan::FindingsText(findings, "t.ini");
    // The note is recognised by the word "note: " after its key, while the error has its effect
    // there directly.
    const std::size_t error = text.find(": [A] L2: "), note = text.find(": [Receivers] 0: note: ");
    ASSERT_NE(error, std::string::npos) << text;
    ASSERT_NE(note, std::string::npos) << text;
    // Errors are listed before notes even though the note has the smaller line number.
    EXPECT_LT(error, note);
    // The leading line end makes sure the summary is a line of its own. The two totals are
    // separate: two findings in the list give "1 finding, 1 note".
    EXPECT_NE(text.find("\nt.ini: 1 finding, 1 note (a note changes nothing a host gets)\n"), std::string::npos)
        << text;
    // With only a note left, the summary still says "no findings" and mentions the note after it.
    const std::string onlyNote = qelvan::FindingsText({findings[0]}, "t.ini");
    EXPECT_NE(onlyNote.find("\nt.ini: no findings, 1 note "), std::string::npos) << onlyNote;

    const nlohmann::json doc = nlohmann::json::parse(qelvan::FindingsJson(findings, "t.ini").dump());
    // Here too count covers errors alone, and the note moves to an array of its own, so a program
    // that reads only count and findings is not affected by notes.
    EXPECT_EQ(doc["count"], 1);
    EXPECT_EQ(doc["note_count"], 1);
    ASSERT_EQ(doc["findings"].size(), 1u);
    EXPECT_EQ(doc["findings"][0]["kind"], "flag-value");
    EXPECT_EQ(doc["findings"][0]["severity"], "error");
    ASSERT_EQ(doc["notes"].size(), 1u);
    EXPECT_EQ(doc["notes"][0]["kind"], "name-length");
    EXPECT_EQ(doc["notes"][0]["severity"], "note");
    EXPECT_EQ(doc["notes"][0]["key"], "0");

    // Removes the kinds named, whatever their severity: first the error goes and the note stays,
    // then both go. The result is a new list, so the second call starts from the full findings
    // again.
    const std::vector<qelvan::Finding> kept = qelvan::WithoutKinds(findings, {"flag-value"});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].kind, "name-length");
    EXPECT_EQ(qelvan::WithoutKinds(findings, {"name-length", "flag-value"}).size(), 0u);
}

}  // namespace
