/*
 * Fills the state registry in a fixed order: the database comes first, because TRY returns its
 * error before anything is registered, and TtsState precedes init_tts_engine, which looks it up.
 */
#include "main/setup_application.h"

#include "ai/model_download.h"
#include "db/open_database.h"
#include "tts/tts_startup.h"
#include "tts/tts_state.h"

namespace lectaria {

Status setup_application(StateRegistry& states, const AppFolders& folders, const ShellHandle& shell) {
    states.manage(std::shared_ptr<DatabaseState>(TRY(open_database(folders))));
    states.manage(std::make_shared<ModelDownloads>());
    states.manage(std::make_shared<TtsState>());
    init_tts_engine(states.find<TtsState>(), shell);
    return {};
}

}  // namespace lectaria
