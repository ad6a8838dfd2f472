#include "commands/study_commands.h"
#include "db/database_state.h"
#include "db/row_queries.h"

namespace lectaria {

namespace {

// What this start recovered from a damaged working copy, answered to the first
// caller only; null otherwise.
CommandResult take_recovery_notice(DatabaseState& db) {
    const auto recovery = db.take_recovery();
    if (!recovery) {
        return Json(nullptr);
    }
    return Json{{"kept_as", recovery->kept_as},
                {"highlights", recovery->highlights},
                {"notes", recovery->notes},
                {"reading_progress", recovery->reading_progress},
                {"dropped", recovery->dropped}};
}

}  // namespace

void register_recovery_notice_command(CommandRegistry& registry) {
    registry.add("take_recovery_notice", [](const Invocation& in) { return take_recovery_notice(in.db()); });
}

}  // namespace lectaria
