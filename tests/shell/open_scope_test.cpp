/*
 * Checks which addresses may be handed to the default browser. The function under test returns a
 * reason for refusing, or nothing when the address may be opened; the table looks at whether there
 * is a reason, and the later tests at its wording and at the length limit.
 */
#include "shell/open_scope.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lectaria::shell {
namespace {

struct OpenCase {
    const char* address;
    // True when the request asks for a particular program, which is refused even for a good web
    // address.
    bool names_program;
    bool opened;
};

class OpenScopeTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenScopeTest, OpensOnlyWebAddressesInTheDefaultBrowser) {
    const auto& c = GetParam();
    // An empty result means permission, hence the negation before comparing with the expected
    // outcome.
    EXPECT_EQ(!open_refusal(c.address, c.names_program).has_value(), c.opened) << c.address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, OpenScopeTest,
    ::testing::Values(
        OpenCase{"https://www.example.org/talk/1", false, true}, OpenCase{"http://example.org", false, true},
        OpenCase{"https://", false, true}, OpenCase{"https://example.org", true, false},
        OpenCase{"HTTPS://example.org", false, false}, OpenCase{" https://example.org", false, false},
        OpenCase{"https:/example.org", false, false}, OpenCase{"httpx://example.org", false, false},
        OpenCase{"file:///etc/passwd", false, false}, OpenCase{"mailto:someone@example.org", false, false},
        OpenCase{"javascript:alert(1)", false, false}, OpenCase{"ftp://example.org", false, false},
        OpenCase{"/usr/bin/xterm", false, false}, OpenCase{"", false, false},
        OpenCase{"https://example.org/a b", false, false}, OpenCase{"https://example.org/\n--new-window", false, false},
        OpenCase{"https://example.org/\t", false, false}, OpenCase{"https://example.org/\x7F", false, false},
        OpenCase{"https://example.org/\x01", false, false}, OpenCase{"https://example.org/caf\xC3\xA9", false, true},
        // Unicode spaces, separators, controls and format characters, each as UTF-8.
        OpenCase{"https://example.org/\u00A0x", false, false}, OpenCase{"https://example.org/\u0085x", false, false},
        OpenCase{"https://example.org/\u1680x", false, false}, OpenCase{"https://example.org/\u2003x", false, false},
        OpenCase{"https://example.org/\u2028x", false, false}, OpenCase{"https://example.org/\u2029x", false, false},
        OpenCase{"https://example.org/\u202Ex", false, false}, OpenCase{"https://example.org/\u200Bx", false, false},
        OpenCase{"https://example.org/\u2060x", false, false}, OpenCase{"https://example.org/\u3000x", false, false},
        OpenCase{"https://example.org/\uFEFFx", false, false}, OpenCase{"https://example.org/\u00ADx", false, false},
        OpenCase{"https://example.org/\U000E0001x", false, false},
        OpenCase{"https://example.org/\u4E2D\u6587", false, true}));

TEST(OpenScope, AddressesUpTo2048Characters) {
    const std::string head = "https://example.org/";
    // The head has 20 characters, so 2028 letters fill the address up to exactly 2048, which is
    // still allowed; the next check adds one more.
    EXPECT_EQ(open_refusal(head + std::string(2048 - head.size(), 'a'), false), std::nullopt);
    EXPECT_EQ(open_refusal(head + std::string(2049 - head.size(), 'a'), false),
              "Not allowed to open an address of more than 2048 characters");
    // This text has no web prefix either, yet the length is the reason given, so that check comes
    // first and the huge address is not repeated in the message.
    EXPECT_EQ(open_refusal(std::string(100000, 'a'), false),
              "Not allowed to open an address of more than 2048 characters");
}

TEST(OpenScope, RefusalsSayWhy) {
    EXPECT_EQ(open_refusal("https://example.org", true), "Opening with a named program is not allowed");
    EXPECT_EQ(open_refusal("https://example.org/a b", false),
              "Not allowed to open an address with spaces or control characters");
    // This refusal quotes the address, unlike the one for spaces and control characters.
    EXPECT_EQ(open_refusal("file:///etc/passwd", false),
              "Not allowed to open file:///etc/passwd: only http:// and https:// addresses are opened");
}

}  // namespace
}  // namespace lectaria::shell
