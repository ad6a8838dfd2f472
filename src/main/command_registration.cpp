/*
 * Builds the full command registry by passing one empty registry through each command group in
 * turn; a new group needs its call here before its commands can be dispatched.
 */
#include "main/command_registration.h"

#include "ai/ai_commands.h"
#include "bundles/bundle_catalog.h"
#include "commands/content_commands.h"
#include "commands/study_commands.h"
#include "tts/tts_commands.h"

namespace lectaria {

CommandRegistry build_command_registry() {
    CommandRegistry registry;
    register_content_commands(registry);
    register_study_commands(registry);
    register_bundle_commands(registry);
    register_ai_commands(registry);
    register_tts_commands(registry);
    return registry;
}

}  // namespace lectaria
