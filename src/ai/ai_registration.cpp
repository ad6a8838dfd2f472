/*
 * Registers the AI commands by calling each area's registration function in turn on the same
 * registry.
 */
#include "ai/ai_commands.h"

namespace lectaria {

void register_ai_commands(CommandRegistry& registry) {
    register_engine_control_commands(registry);
    register_model_download_command(registry);
    register_question_command(registry);
    register_translation_command(registry);
    register_explanation_command(registry);
}

}  // namespace lectaria
