#include "main/setup_application.h"

#include "db/open_database.h"

namespace lectaria {

Status setup_application(StateRegistry& states, const AppFolders& folders, const ShellHandle&) {
    auto database = open_database(folders);
    if (!database) {
        return std::move(database).error();
    }
    states.manage(std::shared_ptr<DatabaseState>(std::move(*database)));
    return {};
}

}  // namespace lectaria
