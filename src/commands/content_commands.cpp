/*
 * Passes one registry through the browsing, reference, daily verse, verse search, hymn and talk
 * registrations in turn.
 */
#include "commands/content_commands.h"

namespace lectaria {

void register_content_commands(CommandRegistry& registry) {
    register_browsing_commands(registry);
    register_reference_command(registry);
    register_daily_verse_command(registry);
    register_verse_search_command(registry);
    register_hymn_commands(registry);
    register_talk_commands(registry);
}

}  // namespace lectaria
