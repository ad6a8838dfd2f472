#include "main/setup_application.h"

#include "db/open_database.h"
#include "tts/tts_startup.h"
#include "tts/tts_state.h"

namespace lectaria {

Status setup_application(StateRegistry& states, const AppFolders& folders, const ShellHandle& shell) {
    auto database = open_database(folders);
    if (!database) {
        return std::move(database).error();
    }
    states.manage(std::shared_ptr<DatabaseState>(std::move(*database)));
    states.manage(std::make_shared<TtsState>());
    init_tts_engine(states.find<TtsState>(), shell);
    return {};
}

}  // namespace lectaria
