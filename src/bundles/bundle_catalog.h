#pragma once

#include <string_view>

#include "dispatch/command_registry.h"

namespace lectaria {

// The catalog of content bundles compiled into the program: the nine volumes of
// scripture and the hymnal. Never written, and no bundle file is ever read.
std::string_view bundle_catalog_text();

// list_bundles: the catalog with what the working database holds of each bundle.
void register_bundle_commands(CommandRegistry& registry);

}  // namespace lectaria
