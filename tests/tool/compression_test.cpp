// The compressed forms of RINEX files: told by their bytes, decompressed
// whole, and written back in the same form, on real headers with a short
// observation body; every cut and corruption is a clear error.
#include "rinex/compression.h"
#include "rinex_fixture.h"
#include "runner.h"
#include "support/library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qelvan::Compression;
using qelvan::Form;

const std::vector<Compression>& AllKinds() {
    static const std::vector<Compression> kinds = {Compression::kPlain, Compression::kGzip,
                                                   Compression::kUnixCompress, Compression::kBzip2,
                                                   Compression::kZstd};
    return kinds;
}

// A few epochs of observations after END OF HEADER, as a receiver writes them.
std::string Body() {
    std::string body;
    for (int epoch = 0; epoch < 20; ++epoch) {
        body += "> 2023 04 03 15 00 " + std::to_string(10 + epoch) + ".0000000  0  2\n";
        body += "G05  23619095.450   124120160.90006      -411.063          44.750\n";
        body += "E11  25019845.325 7 131477216.12307      2871.012          47.250\n";
    }
    return body;
}

// Each shipped real header with the body after it.
std::vector<std::pair<std::string, std::string>> RealFiles() {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::directory_iterator(qeltool::ProgramFolder() / "tool-data" / "rinex")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        files.emplace_back(entry.path().filename().string(), text.str() + Body());
    }
    EXPECT_EQ(files.size(), 5u);
    return files;
}

std::string Compressed(const std::string& plain, Form form) {
    std::string out, error;
    EXPECT_TRUE(qelvan::Compress(plain, form, &out, &error)) << error;
    return out;
}

TEST(Compression, FormsAreToldByTheirFirstBytes) {
    struct Case {
        std::string bytes;
        Compression kind;
        int level;
    };
    const std::string gzip("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8);  // up to XFL
    const Case cases[] = {
        {gzip + '\x02' + '\x03', Compression::kGzip, 9},
        {gzip + '\x04' + '\x03', Compression::kGzip, 1},
        {gzip + std::string(1, '\0') + '\x03', Compression::kGzip, -1},
        {"\x1F\x8B", Compression::kGzip, -1},
        {"\x1F\x9D\x90", Compression::kUnixCompress, -1},
        {"BZh91AY&SY", Compression::kBzip2, 9},
        {"BZh1", Compression::kBzip2, 1},
        {"BZh", Compression::kBzip2, -1},
        {"\x28\xB5\x2F\xFD\x04", Compression::kZstd, -1},
        {"     3.04           OBSERVATION DATA", Compression::kPlain, -1},
        {"\x1F", Compression::kPlain, -1},
        {"\x28\xB5\x2F", Compression::kPlain, -1},
        {"", Compression::kPlain, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        const Form form = qelvan::DetectForm(c.bytes);
        EXPECT_EQ(form.kind, c.kind);
        EXPECT_EQ(form.level, c.level);
    }
    EXPECT_STREQ(qelvan::CompressionName(Compression::kPlain), "plain");
    EXPECT_STREQ(qelvan::CompressionName(Compression::kGzip), "gzip");
    EXPECT_STREQ(qelvan::CompressionName(Compression::kUnixCompress), "compress");
    EXPECT_STREQ(qelvan::CompressionName(Compression::kBzip2), "bzip2");
    EXPECT_STREQ(qelvan::CompressionName(Compression::kZstd), "zstd");
}

// What is written is read back byte for byte, in the form and level asked
// for, and in every build the forms it cannot write say so.
TEST(Compression, EveryFormRoundTripsOnRealHeaders) {
#ifdef QELVAN_TEST_LIBARCHIVE
    for (Compression kind : AllKinds()) EXPECT_TRUE(qelvan::CanWrite(kind) && qelvan::CanRead(kind));
#else
    EXPECT_TRUE(qelvan::CanWrite(Compression::kGzip) && qelvan::CanRead(Compression::kGzip));
#endif
    for (const auto& [name, plain] : RealFiles()) {
        for (Compression kind : AllKinds()) {
            SCOPED_TRACE(name + " as " + qelvan::CompressionName(kind));
            std::string out, error;
            if (!qelvan::CanWrite(kind)) {
                EXPECT_FALSE(qelvan::Compress(plain, {kind, -1}, &out, &error));
                EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
                continue;
            }
            const std::string bytes = Compressed(plain, {kind, -1});
            EXPECT_EQ(qelvan::DetectForm(bytes).kind, kind);
            if (kind != Compression::kPlain) {
                EXPECT_LT(bytes.size(), plain.size());
            }
            std::string back;
            ASSERT_TRUE(qelvan::Decompress(bytes, &back, &error)) << error;
            EXPECT_TRUE(back == plain);
        }
    }
    // Levels: gzip's are told again from the header it writes, bzip2's from
    // its block size.
    const std::string plain = RealFiles().front().second;
    for (int level : {1, 9, -1}) {
        EXPECT_EQ(qelvan::DetectForm(Compressed(plain, {Compression::kGzip, level})).level, level);
        if (qelvan::CanWrite(Compression::kBzip2)) {
            EXPECT_EQ(qelvan::DetectForm(Compressed(plain, {Compression::kBzip2, level})).level,
                      level == -1 ? 9 : level);
        }
    }
    if (qelvan::CanWrite(Compression::kZstd)) {
        std::string back, error;
        ASSERT_TRUE(qelvan::Decompress(Compressed(plain, {Compression::kZstd, 19}), &back, &error)) << error;
        EXPECT_TRUE(back == plain);
    }
    // Nothing at all, and more than one read's worth.
    const std::string big(3 << 20, 'x');
    for (Compression kind : AllKinds()) {
        if (!qelvan::CanWrite(kind)) continue;
        SCOPED_TRACE(qelvan::CompressionName(kind));
        for (const std::string* text : {&big}) {
            std::string back, error;
            ASSERT_TRUE(qelvan::Decompress(Compressed(*text, {kind, -1}), &back, &error)) << error;
            EXPECT_TRUE(back == *text);
        }
        std::string empty, error;
        if (kind == Compression::kUnixCompress) {
            EXPECT_FALSE(qelvan::Compress("", {kind, -1}, &empty, &error));
            EXPECT_NE(error.find("empty"), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(qelvan::Compress("", {kind, -1}, &empty, &error)) << error;
        std::string back = "left over";
        if (kind != Compression::kPlain) {
            ASSERT_TRUE(qelvan::Decompress(empty, &back, &error)) << error;
            EXPECT_EQ(back, "");
        }
    }
}

// A text that is itself a compressed file is decompressed once, as the
// usual programs do: a reader that guessed the layers from the bytes would
// decode it a second time, or refuse it.
TEST(Compression, ATextThatIsACompressedFileIsDecompressedOnce) {
    const std::string plain = RealFiles().front().second;
    for (Compression inner : AllKinds()) {
        if (inner == Compression::kPlain || !qelvan::CanWrite(inner)) continue;
        const std::string text = Compressed(plain, {inner, -1});
        for (Compression outer : AllKinds()) {
            if (outer == Compression::kPlain || !qelvan::CanWrite(outer)) continue;
            SCOPED_TRACE(std::string(qelvan::CompressionName(outer)) + " of " + qelvan::CompressionName(inner));
            const std::string file = Compressed(text, {outer, -1});
            std::string back, error;
            ASSERT_TRUE(qelvan::Decompress(file, &back, &error)) << error;
            EXPECT_TRUE(back == text);
        }
    }
}

#ifndef _WIN32
// The files written are the ones the usual programs read: not only this
// module's own reader.
TEST(Compression, TheUsualProgramsReadWhatIsWritten) {
    const std::string plain = RealFiles().back().second;
    qeltest::TempDir dir;
    const std::pair<Compression, const char*> programs[] = {{Compression::kGzip, "gzip -dc"},
                                                            {Compression::kUnixCompress, "gzip -dc"},
                                                            {Compression::kBzip2, "bzip2 -dc"},
                                                            {Compression::kZstd, "zstd -qdc"}};
    for (const auto& [kind, program] : programs) {
        SCOPED_TRACE(program);
        const std::string tool = std::string(program).substr(0, std::string(program).find(' '));
        if (std::system(("command -v " + tool + " >/dev/null").c_str()) != 0) {
            ADD_FAILURE() << tool << " is not installed";
            continue;
        }
        const fs::path in = dir.Write(std::string("in.") + qelvan::CompressionName(kind), Compressed(plain, {kind, -1}));
        const fs::path out = dir.path() / "out";
        ASSERT_EQ(std::system((std::string(program) + " '" + in.string() + "' > '" + out.string() + "'").c_str()), 0);
        std::ifstream read(out, std::ios::binary);
        std::ostringstream text;
        text << read.rdbuf();
        EXPECT_TRUE(text.str() == plain);
    }
}
#endif

// gzip files of several members (gzip -c a >> f.gz) give every member in
// turn, empty ones too; anything else after a member is an error.
TEST(Compression, EveryGzipMemberIsRead) {
    const std::string plain = RealFiles().front().second;
    const std::string joined = rinexfixture::Gzip(plain.substr(0, 300)) + rinexfixture::Gzip("") +
                               rinexfixture::Gzip(plain.substr(300, 1)) + rinexfixture::Gzip(plain.substr(301));
    std::string back, error;
    ASSERT_TRUE(qelvan::Decompress(joined, &back, &error)) << error;
    EXPECT_TRUE(back == plain);
    EXPECT_FALSE(qelvan::Decompress(joined + "garbage", &back, &error));
    EXPECT_NE(error.find("followed by bytes that are not gzip data"), std::string::npos) << error;
    EXPECT_EQ(back, "");
}

// A file cut anywhere, or with its data spoilt, is an error naming the form,
// never a crash or a shorter text taken for the whole.
TEST(Compression, CutAndCorruptFilesAreClearErrors) {
    const std::string plain = RealFiles().front().second;
    for (Compression kind : AllKinds()) {
        if (kind == Compression::kPlain) continue;
        SCOPED_TRACE(qelvan::CompressionName(kind));
        std::string bytes, error, back;
        if (!qelvan::CanWrite(kind)) {
            bytes = kind == Compression::kUnixCompress ? "\x1F\x9D\x90" : kind == Compression::kBzip2 ? "BZh9" : "\x28\xB5\x2F\xFD";
            EXPECT_FALSE(qelvan::Decompress(bytes, &back, &error));
            EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
            continue;
        }
        bytes = Compressed(plain, {kind, -1});
        // From the least that is told as the form: its magic bytes. Unix
        // compress marks no end, so a cut after its header cannot be told
        // from a shorter file.
        const std::size_t magic = kind == Compression::kUnixCompress ? 2 : kind == Compression::kBzip2 ? 3 : 4;
        std::vector<std::size_t> cuts = {magic};
        if (kind != Compression::kUnixCompress) cuts.insert(cuts.end(), {magic + 1, bytes.size() / 2, bytes.size() - 1});
        for (std::size_t cut : cuts) {
            SCOPED_TRACE(cut);
            back = "left over";
            EXPECT_FALSE(qelvan::Decompress(bytes.substr(0, cut), &back, &error));
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(back, "");
        }
        std::string spoilt = bytes;
        for (std::size_t i = 12; i < 60 && i < spoilt.size(); ++i) spoilt[i] = '\x55';
        EXPECT_FALSE(qelvan::Decompress(spoilt, &back, &error) && back == plain);
    }
}

}  // namespace

namespace {

// One whole stream followed by a cut one or by bytes that start no stream:
// every form with an end mark refuses it as its own program does, whatever
// the bytes after the stream look like. (Unix compress has none: bytes
// appended are more codes.)
TEST(Compression, ACutOrTrailingBytesAfterAWholeStreamAreRefused) {
    const std::string plain = RealFiles().front().second;
    const std::vector<std::string> tails = {"B", "BZh9", "BZh91AY&SY", std::string("\x00junk after it\n", 15),
                                            std::string("\x1F\x8B", 2), std::string("\x28\xB5\x2F\xFD\x00", 5)};
    for (Compression kind : {Compression::kGzip, Compression::kBzip2, Compression::kZstd}) {
        if (!qelvan::CanWrite(kind)) continue;
        SCOPED_TRACE(qelvan::CompressionName(kind));
        const std::string whole = Compressed(plain, {kind, -1});
        std::string back, error;
        ASSERT_TRUE(qelvan::Decompress(whole + whole, &back, &error)) << error;
        EXPECT_TRUE(back == plain + plain) << "two whole streams are one file";
        for (const std::string& tail : tails) {
            SCOPED_TRACE(testing::PrintToString(tail));
            back = "left over";
            error.clear();
            EXPECT_FALSE(qelvan::Decompress(whole + tail, &back, &error));
            EXPECT_EQ(error.rfind(std::string("the ") + qelvan::CompressionName(kind), 0), 0u) << error;
            EXPECT_NE(error.find(" data is "), std::string::npos) << error;
            EXPECT_EQ(back, "");
            EXPECT_EQ(back.capacity(), std::string().capacity()) << "an error holds no memory";
        }
    }
}

// A gzip file written back keeps its member's header byte for byte: name,
// time, flags, OS, extra field and comment; only the data, CRC and size
// after it change, and gzip itself reads the result.
TEST(Compression, AGzipHeaderIsWrittenBackAsItWas) {
    const std::string plain = RealFiles().front().second;
    const std::string data = Compressed(plain, {Compression::kGzip, -1});
    const std::string fixed = data.substr(10);  // zlib's deflate data, CRC and size
    // FLG with FEXTRA, FNAME, FCOMMENT; a time; XFL 2 (best); OS 3 (Unix).
    std::string header("\x1F\x8B\x08\x1C\x78\x56\x34\x12\x02\x03", 10);
    header += std::string("\x04\x00" "ab\x01\x00", 6) + std::string("SITE0010.24O\0", 13) + std::string("a note\0", 7);
    const std::string original = header + fixed;
    std::string back, error;
    ASSERT_TRUE(qelvan::Decompress(original, &back, &error)) << error;
    ASSERT_TRUE(back == plain);
    const qelvan::Form form = qelvan::DetectForm(original);
    EXPECT_EQ(form.header, header);
    EXPECT_EQ(form.level, 9);
    const std::string mended = plain.substr(0, 100) + "changed" + plain.substr(107);
    const std::string written = Compressed(mended, form);
    EXPECT_EQ(written.substr(0, header.size()), header);
    ASSERT_TRUE(qelvan::Decompress(written, &back, &error)) << error;
    EXPECT_TRUE(back == mended);
    // Without a header of the file's own (or a cut one): zlib's.
    for (const std::string& cut : {std::string(), header.substr(0, 20)}) {
        qelvan::Form none(Compression::kGzip, -1);
        none.header = qelvan::DetectForm(cut + "").header;
        EXPECT_EQ(none.header, "");
        ASSERT_TRUE(qelvan::Decompress(Compressed(mended, none), &back, &error)) << error;
        EXPECT_TRUE(back == mended);
    }
#ifndef _WIN32
    qeltest::TempDir dir;
    const fs::path file = dir.Write("in.gz", written);
    EXPECT_EQ(std::system(("gzip -t '" + file.string() + "'").c_str()), 0);
#endif
}

// What a read holds is bounded by the bytes it decodes, not by a size field
// a file claims: a forged gzip size, right or wrong, costs no more.
TEST(Compression, AForgedSizeFieldCostsNoMemory) {
    std::string noise;
    std::uint32_t x = 12345;
    for (int i = 0; i < 300000; ++i) {  // does not compress: the file is as large as its text
        x = x * 1103515245u + 12345u;
        noise += static_cast<char>(x >> 24);
    }
    std::string forged = Compressed(noise, {Compression::kGzip, -1});
    const std::uint32_t claim = 250u << 20;
    for (int i = 0; i < 4; ++i) forged[forged.size() - 4 + i] = static_cast<char>((claim >> (8 * i)) & 0xFF);
    std::string back, error;
    EXPECT_FALSE(qelvan::Decompress(forged, &back, &error));
    EXPECT_NE(error.find("corrupt"), std::string::npos) << error;
    EXPECT_LT(back.capacity(), std::size_t(1) << 20);

    // A text much larger than its file still reads whole, in little more room than it takes.
    const std::string zeros(40 << 20, '\0');
    ASSERT_TRUE(qelvan::Decompress(Compressed(zeros, {Compression::kGzip, -1}), &back, &error)) << error;
    EXPECT_TRUE(back == zeros);
    EXPECT_LE(back.capacity(), zeros.size() + zeros.size() / 4 + (1 << 16));
}

}  // namespace
