#include "main/setup_application.h"

#include "db/open_database.h"

namespace lectaria {

Status setup_application(StateRegistry& states, const AppFolders& folders, const ShellHandle&) {
    states.manage(std::shared_ptr<DatabaseState>(TRY(open_database(folders))));
    return {};
}

}  // namespace lectaria
