#pragma once

#include <string_view>

namespace lectaria::shell {

// The Content-Type header of an embedded asset, by the ending of its path.
// Anything unknown is served as opaque bytes, so the page never runs it as script.
const char* asset_content_type(std::string_view path);

}  // namespace lectaria::shell
