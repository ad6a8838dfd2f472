/*
 * Feeds paths to the content type lookup and compares the answer with the expected header value,
 * including the charset that the text types carry. The table pairs each known ending with paths
 * that nearly match it.
 */
#include "shell/asset_types.h"

#include <gtest/gtest.h>

namespace lectaria::shell {
namespace {

struct TypeCase {
    const char* path;
    const char* content_type;
};

class AssetTypesTest : public ::testing::TestWithParam<TypeCase> {};

// The last ending decides and its case matters: "/assets/index.js.map" is not a script,
// "/INDEX.HTML" is not a page, and "/html" has no dot and so no ending. An empty path gets the
// fallback type as well.
TEST_P(AssetTypesTest, NamesTheContentTypeByThePathsEnding) {
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(asset_content_type(GetParam().path), GetParam().content_type) << GetParam().path;
}

// Only the listed endings are served as something the page may run or render;
// near misses are opaque bytes.
INSTANTIATE_TEST_SUITE_P(
    Paths, AssetTypesTest,
    ::testing::Values(TypeCase{"/index.html", "text/html; charset=utf-8"},
                      TypeCase{"/assets/index-3f2a.js", "text/javascript; charset=utf-8"},
                      TypeCase{"/assets/index-3f2a.css", "text/css; charset=utf-8"},
                      TypeCase{"/icons/book.svg", "image/svg+xml"},
                      TypeCase{"/fonts/inter-latin-400.woff2", "font/woff2"}, TypeCase{"/icon.png", "image/png"},
                      TypeCase{"/manifest.json", "application/json"}, TypeCase{"/favicon.ico", "image/x-icon"},
                      TypeCase{"/robots.txt", "text/plain; charset=utf-8"},
                      TypeCase{"/assets/index.js.map", "application/octet-stream"},
                      TypeCase{"/module.mjs", "application/octet-stream"},
                      TypeCase{"/INDEX.HTML", "application/octet-stream"},
                      TypeCase{"/font.woff", "application/octet-stream"}, TypeCase{"/html", "application/octet-stream"},
                      TypeCase{"/", "application/octet-stream"}, TypeCase{"", "application/octet-stream"}));

}  // namespace
}  // namespace lectaria::shell
