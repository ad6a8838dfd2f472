#pragma once

#include <string>

typedef struct _WebKitWebContext WebKitWebContext;

namespace lectaria::shell {

// Serves the embedded page under app://lectaria/, every asset with the given
// content-security policy.
void register_asset_scheme(WebKitWebContext* context, std::string content_security_policy);

}  // namespace lectaria::shell
