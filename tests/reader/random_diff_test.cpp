// Random files, random reads: the portable reader must answer every read
// exactly as GetPrivateProfileStringA / GetPrivateProfileIntA answer it, in
// the return value, the text, the terminator and the bytes left alone past
// the buffer's size. What the generated files leave out, and why, is listed
// in tests/reader/README.md.
//
// QEL_DIFF_SEED and QEL_DIFF_COUNT choose a longer or another run; a failure
// prints the seed that reproduces its file on its own, the file's bytes and
// the read, both as C literals.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ini/profile_reader.h"
#include "reader/ini_generator.h"
#include "reader/win32_folder.h"

namespace {

using qel::ProfileFile;
using qel::test::DescribeRead;
using qel::test::DiffRunFromEnvironment;
using qel::test::EscapeBytes;
using qel::test::GeneratedIni;
using qel::test::GeneratedRead;
using qel::test::GenerateIni;

constexpr char kSentinel = '\x5A';
constexpr std::size_t kGuard = 8;
// A run stops reporting after this many failing files.
constexpr int kMaxReported = 5;

// Everything a read shows to its caller.
struct Answer {
    unsigned value = 0;  // the return value
    std::string text;    // the buffer before the return value's position
    bool terminated = false;
    bool overrun = false;  // a byte at or past the size was written
    bool operator==(const Answer& o) const {
        return value == o.value && text == o.text && terminated == o.terminated &&
               overrun == o.overrun;
    }
};

// A string read returns less than the size, terminates the text there and
// writes nothing at or past the size; two answers that agree but break this
// are a fault of both.
bool WellFormed(const GeneratedRead& read, const Answer& a) {
    return read.kind == GeneratedRead::Kind::kInt ||
           (a.value < static_cast<unsigned>(read.size) && a.terminated && !a.overrun);
}

std::string Show(const GeneratedRead& read, const Answer& a) {
    if (read.kind == GeneratedRead::Kind::kInt) return std::to_string(a.value);
    std::string s = "ret " + std::to_string(a.value) + " \"" + EscapeBytes(a.text) + "\"";
    if (!a.terminated) s += " (no terminator)";
    if (a.overrun) s += " (wrote past the size)";
    return s;
}

// Runs a string read through call(out, size) into a guarded buffer.
template <class Call>
Answer StringAnswer(const GeneratedRead& read, const Call& call) {
    const std::size_t size = static_cast<std::size_t>(read.size);
    std::vector<char> buffer(size + kGuard, kSentinel);
    Answer a;
    a.value = static_cast<unsigned>(call(buffer.data(), read.size));
    for (std::size_t i = size; i < buffer.size(); ++i) a.overrun |= buffer[i] != kSentinel;
    if (a.value < size) {
        a.text.assign(buffer.data(), a.value);
        a.terminated = buffer[a.value] == '\0';
    }
    return a;
}

Answer SystemAnswer(const GeneratedRead& read, const std::string& path) {
    const char* s = read.section.c_str();
    const char* k = read.key.c_str();
    if (read.kind == GeneratedRead::Kind::kInt) {
        Answer a;
        a.value = GetPrivateProfileIntA(s, k, read.intDef, path.c_str());
        return a;
    }
    return StringAnswer(read, [&](char* out, int size) {
        return GetPrivateProfileStringA(s, k, read.def.c_str(), out, static_cast<DWORD>(size),
                                        path.c_str());
    });
}

Answer ReaderAnswer(const GeneratedRead& read, const ProfileFile& reader) {
    const char* s = read.section.c_str();
    const char* k = read.key.c_str();
    if (read.kind == GeneratedRead::Kind::kInt) {
        Answer a;
        a.value = reader.GetInt(s, k, read.intDef);
        return a;
    }
    return StringAnswer(read, [&](char* out, int size) {
        return reader.GetString(s, k, read.def.c_str(), out, size);
    });
}

TEST(RandomProfileDiff, ReaderAnswersEveryReadAsTheSystemDoes) {
    const qel::test::DiffRun run = DiffRunFromEnvironment();
    qel::test::Win32Folder folder("qel_diff_");
    ASSERT_FALSE(folder.Path().empty());

    int reported = 0;
    long reads = 0, found = 0;
    for (int i = 0; i < run.count && reported < kMaxReported; ++i) {
        const GeneratedIni ini = GenerateIni(run.seed + static_cast<std::uint64_t>(i));
        // One name per seed: Wine's cache is keyed by path and time, so no
        // file may take the path of an earlier one.
        const std::string path = folder.Write(std::to_string(ini.seed) + ".ini", ini.bytes);
        ASSERT_FALSE(path.empty()) << "cannot write the file for seed " << ini.seed;
        ProfileFile reader;
        ASSERT_TRUE(reader.Load(path.c_str()));

        std::string mismatches;
        for (const GeneratedRead& read : ini.reads) {
            ++reads;
            const ProfileFile::Entry* entry =
                reader.FindEntry(read.section.c_str(), read.key.c_str());
            if (entry && entry->hasValue) ++found;
            const Answer system = SystemAnswer(read, path);
            const Answer portable = ReaderAnswer(read, reader);
            if (system == portable && WellFormed(read, portable)) continue;
            mismatches += "  " + DescribeRead(read) + "\n    system: " + Show(read, system) +
                          "\n    reader: " + Show(read, portable) + "\n";
        }
        folder.Remove(path);
        if (mismatches.empty()) continue;
        ++reported;
        ADD_FAILURE() << "seed " << ini.seed << " (QEL_DIFF_SEED=" << ini.seed
                      << " QEL_DIFF_COUNT=1 reproduces it)\n  file: \"" << EscapeBytes(ini.bytes)
                      << "\"\n"
                      << mismatches;
    }
    std::printf(
        "[ diff     ] seeds %llu..%llu: %ld reads, %ld answered from the file\n",
        static_cast<unsigned long long>(run.seed),
        static_cast<unsigned long long>(run.seed + static_cast<std::uint64_t>(run.count) - 1),
        reads, found);
}

}  // namespace
