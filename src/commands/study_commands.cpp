/*
 * Registers the study commands by passing one registry to each area's own function; no state is
 * kept here.
 */
#include "commands/study_commands.h"

namespace lectaria {

void register_study_commands(CommandRegistry& registry) {
    register_highlight_commands(registry);
    register_note_commands(registry);
    register_reading_progress_commands(registry);
    register_settings_commands(registry);
    register_recovery_notice_command(registry);
}

}  // namespace lectaria
