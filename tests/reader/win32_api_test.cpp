// Runs every row of the case table against the system's
// GetPrivateProfileStringA / GetPrivateProfileIntA: the system must give
// the table's answer, and the portable reader, loading the same file, must
// give the system's answer.
//
// Each row is written to its own file in a fresh folder (see
// win32_folder.h), dated in the past, and no two rows share a path: Wine's
// cached copy of one file never answers for another row. Besides the rows
// marked in the table, the value of GetLastError after a read is left alone
// here (Wine and Windows set it differently), and so is a file edited
// without a change of its time, which Wine keeps answering from its cache.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ini/profile_reader.h"
#include "reader/profile_cases.h"
#include "reader/win32_folder.h"

namespace {

using qel::ProfileFile;
using qel::test::ProfileCase;
using qel::test::ProfileCases;
using Folder = qel::test::Win32Folder;

constexpr char kSentinel = '\x5A';
constexpr int kGuard = 8;

class SystemApiCase : public ::testing::TestWithParam<std::size_t> {
protected:
    static void SetUpTestSuite() { folder_ = new Folder("qel_api_"); }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static Folder* folder_;
};

Folder* SystemApiCase::folder_ = nullptr;

TEST_P(SystemApiCase, SystemMatchesTableAndReaderMatchesSystem) {
    const ProfileCase& c = ProfileCases()[GetParam()];
    if (c.systemSkip) GTEST_SKIP() << c.systemSkip;
    ASSERT_FALSE(folder_->Path().empty());
    const std::string path = folder_->Write(std::string(c.id) + ".ini", c.file);
    ASSERT_FALSE(path.empty()) << "cannot write the file for " << c.id;
    ProfileFile reader;
    ASSERT_TRUE(reader.Load(path.c_str()));

    if (c.read == ProfileCase::Read::kInt) {
        const UINT system = GetPrivateProfileIntA(c.section, c.key, c.intDef, path.c_str());
        EXPECT_EQ(system, c.expectedInt) << "system";
        EXPECT_EQ(reader.GetInt(c.section, c.key, c.intDef), system) << "reader";
        return;
    }

    // Both buffers are larger than the size passed and filled with a
    // sentinel; the system must leave everything past the size alone.
    const std::size_t length = static_cast<std::size_t>(c.size) + kGuard;
    const int limit = c.size > 0 ? c.size - 1 : 0;
    std::vector<char> systemBuffer(length, kSentinel);
    const int systemRet = static_cast<int>(GetPrivateProfileStringA(
        c.section, c.key, c.def, systemBuffer.data(), static_cast<DWORD>(c.size), path.c_str()));
    for (std::size_t i = static_cast<std::size_t>(c.size); i < length; ++i)
        ASSERT_EQ(systemBuffer[i], kSentinel) << "system wrote byte " << i;
    ASSERT_TRUE(systemRet >= 0 && systemRet <= limit) << "system returned " << systemRet;
    const std::string systemText(systemBuffer.data(), c.size > 0 ? systemRet : 0);
    EXPECT_EQ(systemRet, c.expectedRet) << "system";
    EXPECT_EQ(systemText, c.expected) << "system";
    if (c.size > 0) {
        EXPECT_EQ(systemBuffer[static_cast<std::size_t>(systemRet)], '\0') << "system";
    }

    std::vector<char> readerBuffer(length, kSentinel);
    const int readerRet = reader.GetString(c.section, c.key, c.def, readerBuffer.data(), c.size);
    ASSERT_TRUE(readerRet >= 0 && readerRet <= limit) << "reader returned " << readerRet;
    EXPECT_EQ(readerRet, systemRet) << "reader";
    EXPECT_EQ(std::string(readerBuffer.data(), c.size > 0 ? readerRet : 0), systemText)
        << "reader";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SystemApiCase, ::testing::Range<std::size_t>(0, ProfileCases().size()),
    [](const ::testing::TestParamInfo<std::size_t>& info) {
        return std::string(ProfileCases()[info.param].id);
    });

// A missing file, a path that names a folder and a path through a missing
// folder give the default from both. (For the last two the system keeps a
// default's quotes, which the reader removes; the default here has none.)
TEST(SystemApiFiles, UnreadablePathsGiveTheDefault) {
    Folder folder("qel_api_");
    ASSERT_FALSE(folder.Path().empty());
    const std::string paths[] = {folder.Path() + "\\missing.ini", folder.Path(),
                                 folder.Path() + "\\no-folder\\missing.ini"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        char system[16], portable[16];
        const DWORD systemRet =
            GetPrivateProfileStringA("s", "k", "dflt  ", system, sizeof system, path.c_str());
        EXPECT_EQ(systemRet, 4u);
        EXPECT_STREQ(system, "dflt");
        EXPECT_EQ(GetPrivateProfileIntA("s", "k", 42, path.c_str()), 42u);

        ProfileFile reader;
        EXPECT_FALSE(reader.Load(path.c_str()));
        EXPECT_EQ(reader.GetString("s", "k", "dflt  ", portable, sizeof portable),
                  static_cast<int>(systemRet));
        EXPECT_STREQ(portable, system);
        EXPECT_EQ(reader.GetInt("s", "k", 42), 42u);
    }
}

}  // namespace
