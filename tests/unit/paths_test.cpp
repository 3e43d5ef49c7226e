// Folder separators of the platform layer: what ends a folder and where a
// path's folder ends. Natively only '/' separates; on Windows '\' and '/'
// do, and in a double-byte ANSI code page (Shift-JIS, 932) the second byte
// of a character may be 0x5C without being a backslash.
#include "lifecycle/location.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using qel::platform::EndsInSeparator;
using qel::platform::FolderLength;

bool Ends(const std::string& path) { return EndsInSeparator(path.c_str(), path.size()); }

TEST(PathsTest, SeparatorsOfThePlatform) {
    EXPECT_TRUE(Ends("data/"));
    EXPECT_FALSE(Ends("data"));
    EXPECT_FALSE(Ends(""));
    EXPECT_EQ(FolderLength("/opt/qel/lib.so"), 9u);
    EXPECT_EQ(FolderLength("lib.so"), 6u);  // no folder: the whole path
#ifdef _WIN32
    EXPECT_TRUE(Ends("C:\\data\\"));
    EXPECT_EQ(FolderLength("C:\\qel\\QELVAN32.DLL"), 7u);
    EXPECT_EQ(FolderLength("C:\\qel/QELVAN32.DLL"), 7u);
#else
    EXPECT_FALSE(Ends("data\\"));
    EXPECT_EQ(FolderLength("/opt/a\\b.so"), 5u);
#endif
}

// A folder and the file name joined: a separator is added unless the
// folder ends in one, and a path that does not fit names no file.
TEST(PathsTest, JoinedPathsFitOrNameNoFile) {
    char out[qel::kPathSize];
    ASSERT_TRUE(qel::JoinConfigPath("dir/", 4, "receiver.ini", out));
    EXPECT_STREQ(out, "dir/receiver.ini");
    ASSERT_TRUE(qel::JoinConfigPath("dir", 3, "receiver.ini", out));
    EXPECT_EQ(std::string(out), std::string("dir") + qel::platform::kDirSeparator + "receiver.ini");
    const std::string folder(114, 'f');  // 114 + 1 + 12 = 127 characters
    EXPECT_TRUE(qel::JoinConfigPath(folder.c_str(), folder.size(), "receiver.ini", out));
    EXPECT_EQ(std::strlen(out), 127u);
    EXPECT_FALSE(qel::JoinConfigPath(folder.c_str(), folder.size() + 1, "receiver.ini", out));
    EXPECT_STREQ(out, "");
}

#ifdef _WIN32
// Run with a double-byte ANSI code page (ctest runs it once more under a
// Japanese locale): "\x95\x5C" is one character whose second byte is 0x5C.
TEST(PathsTest, DoubleByteTrailBytesAreNoSeparators) {
    if (!IsDBCSLeadByte(0x95)) GTEST_SKIP() << "the ANSI code page " << GetACP() << " has no lead byte 0x95";
    EXPECT_FALSE(Ends("C:\\\x95\x5C"));
    EXPECT_TRUE(Ends("C:\\\x95\x5C\\"));
    EXPECT_EQ(FolderLength("C:\\\x95\x5C"), 3u);
    EXPECT_EQ(FolderLength("C:\\\x95\x5C\\QELVAN32.DLL"), 6u);
    char out[qel::kPathSize];
    ASSERT_TRUE(qel::JoinConfigPath("C:\\\x95\x5C", 5, "receiver.ini", out));
    EXPECT_STREQ(out, "C:\\\x95\x5C\\receiver.ini");
}
#endif

}  // namespace
