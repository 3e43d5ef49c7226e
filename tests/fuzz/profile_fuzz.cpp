// Arbitrary bytes as a profile file for the portable reader. Every read is
// made with names the file holds (as written, case flipped, padded with
// blanks) and with names cut from the input, at buffer sizes around the
// value's length; each answer must be terminated inside the buffer, with
// the return value equal to its length, and a cut answer must be the start
// of the whole one.
#include "ini/profile_reader.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void Fail(const char* what, const std::string& section, const std::string& key, int size) {
    std::fprintf(stderr, "profile_fuzz: %s (section \"%s\", key \"%s\", size %d)\n", what,
                 section.c_str(), key.c_str(), size);
    std::abort();
}

// Names are asked for as C strings, so a name the file holds is asked for
// up to its first NUL.
std::string AsName(std::string_view view) { return std::string(view.data(), strnlen(view.data(), view.size())); }

std::string FlipCase(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// One string read into a heap buffer of exactly size bytes, so that a write
// past it is caught. Returns the answer.
std::string Read(const qel::ProfileFile& file, const std::string& section, const std::string& key,
                 const char* def, int size) {
    std::unique_ptr<char[]> out(new char[size > 0 ? size : 1]);
    out[0] = '\x7f';
    const int ret = file.GetString(section.c_str(), key.c_str(), def, out.get(), size);
    if (size <= 0) {
        if (ret != 0 || out[0] != '\x7f') Fail("wrote into a buffer of no size", section, key, size);
        return std::string();
    }
    if (ret < 0 || ret >= size) Fail("return value outside the buffer", section, key, size);
    if (out[ret] != '\0') Fail("no terminator at the returned length", section, key, size);
    if (std::strlen(out.get()) != static_cast<std::size_t>(ret))
        Fail("return value differs from the string's length", section, key, size);
    return std::string(out.get(), static_cast<std::size_t>(ret));
}

// Reads one name pair at sizes around the answer's length and checks that
// every cut answer starts the whole one. A quoted value may lose one more
// character near the size, as the system function does.
void CheckReads(const qel::ProfileFile& file, FuzzedDataProvider& fdp, const std::string& section,
                const std::string& key, const char* def, int bigSize) {
    const std::string whole = Read(file, section, key, def, bigSize);
    const int length = static_cast<int>(whole.size());
    const int sizes[] = {-1, 0, 1, 2, 3, length - 1, length, length + 1, length + 2,
                         fdp.ConsumeIntegralInRange<int>(0, 300)};
    for (int size : sizes) {
        const std::string cut = Read(file, section, key, def, size);
        if (size <= 0) continue;
        const int expected = std::min(length, size - 1);
        if (whole.compare(0, cut.size(), cut) != 0) Fail("cut answer is not a prefix", section, key, size);
        if (static_cast<int>(cut.size()) < expected - 1) Fail("answer cut short", section, key, size);
    }
    file.GetInt(section.c_str(), key.c_str(), fdp.ConsumeIntegral<int>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qel::ProfileFile file;
    file.LoadFromMemory(data, size);
    // The choices below come from the same bytes, so a mutation of the file
    // also varies the names and sizes asked for.
    FuzzedDataProvider fdp(data, size);
    const int bigSize = static_cast<int>(std::min<std::size_t>(size, 1 << 20)) + 2;
    const std::string def = fdp.ConsumeRandomLengthString(40);
    const char* defaults[] = {def.c_str(), nullptr, ""};

    int budget = 256;  // reads per input, so that a big file stays quick
    for (const qel::ProfileFile::Section& section : file.Sections()) {
        const std::string name = AsName(section.name);
        const std::string asked[] = {name, " \t" + FlipCase(name) + " "};
        for (const qel::ProfileFile::Entry& entry : section.entries) {
            if (--budget < 0) break;
            const std::string key = AsName(entry.name);
            const char* d = defaults[fdp.ConsumeIntegralInRange<int>(0, 2)];
            CheckReads(file, fdp, asked[0], key, d, bigSize);
            // Names match with ASCII case folded and blanks around them
            // trimmed, so the other spelling must give the same answer.
            const std::string other = "  " + FlipCase(key) + "\t";
            if (Read(file, asked[1], other, d, bigSize) != Read(file, asked[0], key, d, bigSize))
                Fail("spelling of the names changed the answer", asked[1], other, bigSize);
        }
        if (budget < 0) break;
    }
    // Names that are only bytes of the input.
    for (int i = 0; i < 8 && fdp.remaining_bytes() > 0; ++i) {
        const std::string section = fdp.ConsumeRandomLengthString(64);
        const std::string key = fdp.ConsumeRandomLengthString(64);
        CheckReads(file, fdp, section, key, defaults[i % 3], bigSize);
    }
    return 0;
}
