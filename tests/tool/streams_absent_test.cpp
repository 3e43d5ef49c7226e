// A build whose libbz2 and libzstd cannot be loaded when a file first needs
// them: bzip2 and zstd files are clear errors, read and written, and the
// other forms are read as before.
#include "rinex/compression.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qelvan::Compression;
using qelvan::Form;

const char kText[] = "     3.04           OBSERVATION DATA    M                   RINEX VERSION / TYPE\n";

TEST(StreamsAbsent, Bzip2AndZstdAreClearErrors) {
    struct Case {
        Compression kind;
        std::string bytes;  // the start of a file of that kind
        const char* why;    // what the errors say
    };
    for (const Case& c : {Case{Compression::kBzip2, "BZh91AY&SY", "libbz2 cannot be loaded"},
                          Case{Compression::kZstd, std::string("\x28\xB5\x2F\xFD\x04\x00", 6),
                               "cannot load libqelvan-absent-zstd.so.0"}}) {
        SCOPED_TRACE(qelvan::CompressionName(c.kind));
        ASSERT_EQ(qelvan::DetectForm(c.bytes).kind, c.kind);
        std::string plain = "left over", error;
        EXPECT_FALSE(qelvan::Decompress(c.bytes, &plain, &error));
        EXPECT_TRUE(plain.empty());
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        std::string out;
        error.clear();
        EXPECT_FALSE(qelvan::Compress(kText, Form{c.kind, -1}, &out, &error));
        EXPECT_NE(error.find(c.kind == Compression::kBzip2 ? c.why : "cannot load libqelvan-absent-zstd.so.0"),
                  std::string::npos) << error;
    }
}

TEST(StreamsAbsent, GzipNeedsThemNot) {
    std::string gz, error, back;
    ASSERT_TRUE(qelvan::Compress(kText, Form{Compression::kGzip, -1}, &gz, &error)) << error;
    ASSERT_TRUE(qelvan::Decompress(gz, &back, &error)) << error;
    EXPECT_EQ(back, kText);
}

}  // namespace
