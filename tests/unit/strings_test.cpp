// The string table as this build carries it: the compiled-in table
// natively, the resource of the program under Windows.
#include "abi/exports.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(StringTable, EveryIdHoldsItsText) {
    const auto module = qel::platform::CurrentModule();
    for (const auto& s : qeltest::kTableStrings) {
        char buffer[128];
        std::memset(buffer, 'x', sizeof buffer);
        const int n = qel::platform::LoadTableString(module, s.id, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, s.text) << "id " << s.id;
        EXPECT_EQ(n, static_cast<int>(std::strlen(s.text))) << "id " << s.id;
    }
}

TEST(StringTable, UnknownIdsAndShortBuffersAreSafe) {
    const auto module = qel::platform::CurrentModule();
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(qel::platform::LoadTableString(module, 101, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    char small[5];
    EXPECT_EQ(qel::platform::LoadTableString(module, 121, small, sizeof small), 4);
    EXPECT_STREQ(small, "Manu");
}

}  // namespace
