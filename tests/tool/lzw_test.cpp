// Unix compress's LZW: what this module writes, compress's own program
// reads, and what that program writes (at every code width), this module
// reads, whole or in pieces; a bad or cut stream is a clear error.
#include "rinex/lzw.h"
#include "runner.h"
#include "support/library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Raw bytes handed out a few at a time, as a slow pipe gives them.
class Trickle : public qelvan::ByteSource {
public:
    explicit Trickle(std::string bytes) : bytes_(std::move(bytes)) {}
    long Read(char* buffer, std::size_t size) override {
        const std::size_t n = std::min({size, bytes_.size() - at_, std::size_t(1 + at_ % 7)});
        std::copy_n(bytes_.data() + at_, n, buffer);
        at_ += n;
        return static_cast<long>(n);
    }

private:
    std::string bytes_;
    std::size_t at_ = 0;
};

// The whole text of a stream, read in pieces of `piece` bytes; false with
// *error set on an error.
bool Decode(std::unique_ptr<qelvan::ByteSource> source, std::size_t piece, std::string* out, std::string* error) {
    out->clear();
    std::vector<char> buffer(piece);
    for (;;) {
        const long n = source->Read(buffer.data(), buffer.size());
        if (n < 0) {
            *error = source->Error();
            return false;
        }
        if (n == 0) return true;
        out->append(buffer.data(), static_cast<std::size_t>(n));
    }
}

bool Decode(const std::string& bytes, std::string* out, std::string* error) {
    auto source = qelvan::OpenLzwDecoder(std::string_view(bytes), error);
    return source && Decode(std::move(source), 1 << 16, out, error);
}

// Texts that reach every part of the code: nothing, one byte, runs (the
// code read before its string is in the table), every byte value, the real
// headers, and texts long enough to fill the table at 16 bits, one of them
// turning from repetitive to unrepetitive so that the table is cleared.
std::vector<std::pair<std::string, std::string>> Texts() {
    std::vector<std::pair<std::string, std::string>> texts = {
        {"empty", ""}, {"one byte", "x"}, {"a run", std::string(100000, 'a')}};
    std::string all;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    texts.emplace_back("every byte", all);
    std::string headers;
    for (const auto& entry : fs::directory_iterator(qeltool::ProgramFolder() / "tool-data" / "rinex")) {
        texts.emplace_back(entry.path().filename().string(), Slurp(entry.path()));
        headers += texts.back().second;
    }
    std::string turning;
    while (turning.size() < (1 << 20)) turning += headers;
    unsigned seed = 12345;
    for (int i = 0; i < (1 << 20); ++i) {
        seed = seed * 1103515245u + 12345u;
        turning += static_cast<char>(seed >> 16);
    }
    texts.emplace_back("repetitive, then not", turning);
    std::string epochs;
    for (int epoch = 0; epochs.size() < (3 << 20); ++epoch)
        epochs += "> 2023 04 03 15 " + std::to_string(epoch % 60) + " " + std::to_string(epoch * 7 % 60) +
                  ".0000000  0  1\nG05  23619095.450   124120" + std::to_string(epoch * 31 % 100000) + ".90006\n";
    texts.emplace_back("observations", epochs);
    return texts;
}

TEST(Lzw, WhatIsWrittenReadsBackWholeAndInPieces) {
    for (const auto& [name, text] : Texts()) {
        SCOPED_TRACE(name);
        const std::string z = qelvan::LzwCompress(text);
        EXPECT_EQ(z.substr(0, 3), std::string("\x1F\x9D\x90", 3));
        if (text.size() > 1000) {
            EXPECT_LT(z.size(), text.size());
        }
        std::string back, error;
        ASSERT_TRUE(Decode(z, &back, &error)) << error;
        EXPECT_TRUE(back == text);
        if (text.size() < 200000) {
            auto source = qelvan::OpenLzwDecoder(std::make_unique<Trickle>(z), &error);
            ASSERT_TRUE(source) << error;
            ASSERT_TRUE(Decode(std::move(source), 5, &back, &error)) << error;
            EXPECT_TRUE(back == text);
        }
    }
}

// compress's own files, shipped: read in every build (under Wine too).
TEST(Lzw, ReadsTheFilesCompressWrote) {
    const fs::path data = qeltool::ProgramFolder() / "tool-data";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(data / "compress")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::string header = name.substr(0, name.find(".header.txt") + 11);
        std::string back, error;
        ASSERT_TRUE(Decode(Slurp(entry.path()), &back, &error)) << error;
        EXPECT_TRUE(back == Slurp(data / "rinex" / header));
        ++files;
    }
    EXPECT_EQ(files, 2);
}

#ifndef _WIN32
// The program's output; compress exits 2 when it writes more than it read.
std::string Piped(const std::string& command, const std::string& input, const qeltest::TempDir& dir) {
    const fs::path in = dir.Write("in", input), out = dir.path() / "out";
    const std::string line = "(" + command + " < '" + in.string() + "' > '" + out.string() + "'; [ $? -le 2 ])";
    EXPECT_EQ(std::system(line.c_str()), 0) << command;
    return Slurp(out);
}

// Both ways against Debian's compress (ncompress): its files at every
// width are read, and uncompress reads what is written; while the table
// is not yet full the bytes are the very ones compress writes.
TEST(Lzw, AgreesWithCompressBothWays) {
    ASSERT_EQ(std::system("command -v compress > /dev/null"), 0) << "compress is not installed (Debian: ncompress)";
    qeltest::TempDir dir;
    for (const auto& [name, text] : Texts()) {
        SCOPED_TRACE(name);
        const std::string ours = qelvan::LzwCompress(text);
        EXPECT_TRUE(Piped("uncompress -c", ours, dir) == text);
        for (int bits : {16, 12, 10}) {  // compress -b 9 writes what uncompress cannot read
            SCOPED_TRACE(bits);
            const std::string theirs = Piped("compress -c -b " + std::to_string(bits), text, dir);
            std::string back, error;
            ASSERT_TRUE(Decode(theirs, &back, &error)) << error;
            EXPECT_TRUE(back == text);
            if (bits == 16 && text.size() < 20000) {
                EXPECT_TRUE(theirs == ours);
            }
        }
    }
}
#endif

TEST(Lzw, BadAndCutStreamsAreClearErrors) {
    const std::string text = Slurp(qeltool::ProgramFolder() / "tool-data" / "rinex" / "georust__rinex__KOSG0010.95O.header.txt");
    const std::string z = qelvan::LzwCompress(text);
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;  // empty: reads as a text of its own
    };
    const Case cases[] = {
        {"the magic alone", std::string("\x1F\x9D", 2), "truncated (the file ends inside its header)"},
        {"8-bit codes", std::string("\x1F\x9D\x88", 3) + "abc", "asks for codes of 8 bits"},
        {"17-bit codes", std::string("\x1F\x9D\x91", 3) + "abc", "asks for codes of 17 bits"},
        {"a first code past the bytes", std::string("\x1F\x9D\x90", 3) + "garbage", "code 359 names no string yet"},
        {"a code past the table", std::string("\x1F\x9D\x90", 3) + std::string("a\x04\x02", 3),
         "code 258 names no string yet"},
        {"the header alone", std::string("\x1F\x9D\x90", 3), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string back, error;
        const bool ok = Decode(c.bytes, &back, &error);
        if (*c.says == '\0') {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(back, "");
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.rfind("the Unix compress (.Z) data is ", 0), 0u) << error;
    }
    // Cut: inside a code an error, after a whole code a shorter text, the
    // start of the whole.
    int inside = 0;
    for (std::size_t cut = 4; cut < z.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::string back, error;
        if (Decode(z.substr(0, cut), &back, &error)) {
            EXPECT_LT(back.size(), text.size());
            EXPECT_EQ(back, text.substr(0, back.size()));
        } else {
            EXPECT_NE(error.find("ends inside a code"), std::string::npos) << error;
            ++inside;
        }
    }
    EXPECT_GT(inside, 0);
    // Spoilt bytes anywhere: an error or some text, never a fault.
    for (std::size_t i = 0; i < 400; ++i) {
        std::string spoilt = z;
        spoilt[3 + i * 7919 % (z.size() - 3)] = static_cast<char>(i * 37);
        std::string back, error;
        if (!Decode(spoilt, &back, &error)) {
            EXPECT_FALSE(error.empty());
        }
    }
}

}  // namespace
