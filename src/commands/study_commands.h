#pragma once

#include "dispatch/command_registry.h"

namespace lectaria {

// Highlights, notes, reading progress, settings and the notice of recovered study data.
void register_study_commands(CommandRegistry& registry);

// One per area; register_study_commands calls them all.
void register_highlight_commands(CommandRegistry& registry);
void register_note_commands(CommandRegistry& registry);
void register_reading_progress_commands(CommandRegistry& registry);
void register_settings_commands(CommandRegistry& registry);
void register_recovery_notice_command(CommandRegistry& registry);

}  // namespace lectaria
