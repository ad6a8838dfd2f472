#pragma once

#include "dispatch/command_registry.h"

namespace lectaria {

// The library, hymn and talk commands.
void register_content_commands(CommandRegistry& registry);

// One per area; register_content_commands calls them all.
void register_browsing_commands(CommandRegistry& registry);
void register_reference_command(CommandRegistry& registry);
void register_daily_verse_command(CommandRegistry& registry);
void register_verse_search_command(CommandRegistry& registry);
void register_hymn_commands(CommandRegistry& registry);
void register_talk_commands(CommandRegistry& registry);

}  // namespace lectaria
