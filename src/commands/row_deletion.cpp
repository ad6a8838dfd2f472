#include "commands/row_deletion.h"

#include "db/row_queries.h"

namespace lectaria {

CommandResult delete_row_by_id(DatabaseState& db, std::string_view delete_sql, std::int64_t id) {
    auto lock = db.lock();
    if (!lock) {
        return std::move(lock).error();
    }
    if (auto removed = execute_write(**lock, delete_sql, {id}); !removed) {
        return std::move(removed).error();
    }
    return Json{{"deleted", true}};
}

}  // namespace lectaria
