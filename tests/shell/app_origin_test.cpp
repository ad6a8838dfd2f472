/*
 * Runs a table of addresses through the check for the app's own page, then makes sure that the
 * window's start address passes it and that the script patterns name the same origin.
 */
#include "shell/app_origin.h"

#include <gtest/gtest.h>

#include <string>

namespace lectaria::shell {
namespace {

// The bridge, IPC and navigation are open only to the app's own page.
struct OriginCase {
    // May be null, which has to count as a foreign page.
    const char* uri;
    bool app_page;
};

class AppOriginTest : public ::testing::TestWithParam<OriginCase> {};

TEST_P(AppOriginTest, TellsTheAppsOwnPageFromEveryOther) {
    // The null address is replaced in the message, as a null pointer must not be streamed as text.
    EXPECT_EQ(is_app_page(GetParam().uri), GetParam().app_page) << (GetParam().uri ? GetParam().uri : "(null)");
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, AppOriginTest,
    ::testing::Values(
        OriginCase{"app://lectaria/index.html", true}, OriginCase{"app://lectaria/", true},
        OriginCase{"app://lectaria/assets/index.js?v=1#top", true}, OriginCase{"app://lectaria:80/index.html", false},
        OriginCase{"app://user@lectaria/index.html", false},
        OriginCase{"app://lectaria@evil.example/index.html", false}, OriginCase{"app://evil.example/index.html", false},
        OriginCase{"app://lectaria.evil.example/index.html", false}, OriginCase{"app:///index.html", false},
        OriginCase{"http://lectaria/index.html", false}, OriginCase{"https://example.com/", false},
        OriginCase{"http://localhost:5173/", false}, OriginCase{"file:///index.html", false},
        OriginCase{"about:blank", false}, OriginCase{"data:text/html,<p>hi</p>", false},
        OriginCase{"not an address", false}, OriginCase{"", false}, OriginCase{nullptr, false}));

TEST(AppOrigin, TheWindowOpensAnAddressItCountsAsItsOwn) { EXPECT_TRUE(is_app_page(page_uri())); }

TEST(AppOrigin, ScriptPatternsCoverOnlyTheAppsOrigin) {
    // The array ends with a null pointer, so the second entry proves that there is exactly one
    // pattern.
    const char* const* patterns = app_page_patterns();
    ASSERT_NE(patterns[0], nullptr);
    EXPECT_STREQ(patterns[0], "app://lectaria/*");
    EXPECT_EQ(patterns[1], nullptr);
}

}  // namespace
}  // namespace lectaria::shell
