#pragma once

#include "dispatch/command_registry.h"

namespace lectaria {

// The AI assistant's eight commands: engine control, model download, question
// answering, chapter translation and verse explanation.
void register_ai_commands(CommandRegistry& registry);

// One per area; register_ai_commands calls them all.
void register_engine_control_commands(CommandRegistry& registry);
void register_model_download_command(CommandRegistry& registry);
void register_question_command(CommandRegistry& registry);
void register_translation_command(CommandRegistry& registry);
void register_explanation_command(CommandRegistry& registry);

}  // namespace lectaria
