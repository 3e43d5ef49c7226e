// A build whose libarchive cannot be loaded when a file first needs it:
// writing every form it carries (Unix compress) is a clear error naming the
// library, and every form is read as before (Unix compress through lzw.h).
#include "rinex/compression.h"
#include "rinex/lzw.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using qelvan::Compression;
using qelvan::Form;

struct Case {
    Compression kind;
    const char* bytes;  // the start of a file of that kind
};
const Case kCases[] = {
    {Compression::kUnixCompress, "\x1F\x9D\x90" "abc"},
};

TEST(ArchiveAbsent, WritingEveryFormItCarriesIsAClearErrorNamingTheLibrary) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(qelvan::CompressionName(c.kind));
        const std::string bytes = c.bytes;
        ASSERT_EQ(qelvan::DetectForm(bytes).kind, c.kind);

        std::string out, error;
        EXPECT_FALSE(qelvan::Compress("     3.04           OBSERVATION DATA\n", Form{c.kind, -1}, &out, &error));
        EXPECT_NE(error.find("cannot compress as"), std::string::npos) << error;
        EXPECT_NE(error.find("cannot load libqelvan-absent.so.0"), std::string::npos) << error;
    }
}

TEST(ArchiveAbsent, GzipPlainAndReadingUnixCompressNeedItNot) {
    const std::string text = "     3.04           OBSERVATION DATA    M                   RINEX VERSION / TYPE\n";
    std::string gz, error, back;
    ASSERT_TRUE(qelvan::Compress(text, Form{Compression::kGzip, -1}, &gz, &error)) << error;
    ASSERT_TRUE(qelvan::Decompress(gz, &back, &error)) << error;
    EXPECT_EQ(back, text);
    ASSERT_TRUE(qelvan::Decompress(text, &back, &error)) << error;
    EXPECT_EQ(back, text);
    ASSERT_TRUE(qelvan::Decompress(qelvan::LzwCompress(text), &back, &error)) << error;
    EXPECT_EQ(back, text);
}

TEST(ArchiveAbsent, Bzip2AndZstdNeedItNot) {
    const std::string text = "     3.04           OBSERVATION DATA    M                   RINEX VERSION / TYPE\n";
    for (Compression kind : {Compression::kBzip2, Compression::kZstd}) {
        SCOPED_TRACE(qelvan::CompressionName(kind));
        std::string bytes, error, back;
        ASSERT_TRUE(qelvan::Compress(text, Form{kind, -1}, &bytes, &error)) << error;
        ASSERT_TRUE(qelvan::Decompress(bytes, &back, &error)) << error;
        EXPECT_EQ(back, text);
    }
}

}  // namespace
