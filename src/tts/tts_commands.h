#pragma once

#include "dispatch/command_registry.h"

namespace lectaria {

// The fourteen read-aloud commands.
void register_tts_commands(CommandRegistry& registry);

}  // namespace lectaria
