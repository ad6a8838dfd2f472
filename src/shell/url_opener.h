#pragma once

namespace lectaria::shell {

class PageBridge;

// "plugin:shell|open": hands an http or https address to the desktop's default
// browser; every other address is refused.
void add_url_opener(PageBridge& bridge);

}  // namespace lectaria::shell
