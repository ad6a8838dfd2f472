#include "shell/open_scope.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lectaria::shell {
namespace {

struct OpenCase {
    const char* address;
    bool names_program;
    bool opened;
};

class OpenScopeTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenScopeTest, OpensOnlyWebAddressesInTheDefaultBrowser) {
    const auto& c = GetParam();
    EXPECT_EQ(!open_refusal(c.address, c.names_program).has_value(), c.opened) << c.address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, OpenScopeTest,
    ::testing::Values(OpenCase{"https://www.example.org/talk/1", false, true},
                      OpenCase{"http://example.org", false, true}, OpenCase{"https://", false, true},
                      OpenCase{"https://example.org", true, false}, OpenCase{"HTTPS://example.org", false, false},
                      OpenCase{" https://example.org", false, false}, OpenCase{"https:/example.org", false, false},
                      OpenCase{"httpx://example.org", false, false}, OpenCase{"file:///etc/passwd", false, false},
                      OpenCase{"mailto:someone@example.org", false, false},
                      OpenCase{"javascript:alert(1)", false, false}, OpenCase{"ftp://example.org", false, false},
                      OpenCase{"/usr/bin/xterm", false, false}, OpenCase{"", false, false}));

TEST(OpenScope, RefusalsSayWhy) {
    EXPECT_EQ(open_refusal("https://example.org", true), "Opening with a named program is not allowed");
    EXPECT_EQ(open_refusal("file:///etc/passwd", false),
              "Not allowed to open file:///etc/passwd: only http:// and https:// addresses are opened");
}

}  // namespace
}  // namespace lectaria::shell
