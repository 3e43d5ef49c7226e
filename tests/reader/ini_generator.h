// Random private-profile files and random reads of them, for comparing the
// portable reader with the system's functions.
//
// A seed fully decides one file and its reads, on every platform: the
// generator has its own random source and makes no platform calls. A run of
// count files from seed S uses the seeds S, S+1, ..., S+count-1, so one
// failing file is reproduced on its own with its seed and a count of 1.
// tests/reader/README.md lists what the files hold, what they leave out and
// why.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qel::test {

// One read the library could make: a string read into a buffer of size
// bytes, or an integer read. Names and defaults never hold NUL, so their
// c_str() is the whole name.
struct GeneratedRead {
    enum class Kind { kString, kInt };
    Kind kind = Kind::kString;
    std::string section;
    std::string key;
    std::string def;  // string reads
    int size = 128;   // string reads: 128 or 20, the library's two sizes
    int intDef = 0;   // integer reads: 255, 0 or 1
};

struct GeneratedIni {
    std::uint64_t seed = 0;
    std::string bytes;  // the file's content
    std::vector<GeneratedRead> reads;
};

// How large the files get.
struct IniShape {
    int maxSections = 6;
    int maxLinesPerSection = 9;
    // Some sections are wide, so that readers that index large sections
    // separately are compared there too.
    int wideSectionPercent = 4;
    int maxWideLines = 160;
    int reads = 40;
};

GeneratedIni GenerateIni(std::uint64_t seed, const IniShape& shape = IniShape());

// bytes as the inside of a C string literal: printable ASCII as it is,
// everything else escaped, so that a failing file can be pasted into the
// case table.
std::string EscapeBytes(std::string_view bytes);
// The read as the system call it stands for, e.g.
// GetPrivateProfileStringA("s", "k", "Yes", out, 128, file).
std::string DescribeRead(const GeneratedRead& read);

// The normal test run: fixed, and a few seconds under Wine.
constexpr std::uint64_t kDefaultDiffSeed = 20240601;
constexpr int kDefaultDiffCount = 200;

struct DiffRun {
    std::uint64_t seed;
    int count;
};
// The run the environment asks for: QEL_DIFF_SEED (decimal or 0x hex) and
// QEL_DIFF_COUNT replace the defaults when set and valid.
DiffRun DiffRunFromEnvironment();

}  // namespace qel::test
