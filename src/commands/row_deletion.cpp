/*
 * Binds the id as ?1 of the caller's statement; a failed write returns its error instead of the
 * answer.
 */
#include "commands/row_deletion.h"

#include "db/row_queries.h"

namespace lectaria {

CommandResult delete_row_by_id(DatabaseState& db, std::string_view delete_sql, std::int64_t id) {
    return db.with_connection([&](Connection& connection) -> CommandResult {
        TRY(execute_write(connection, delete_sql, {id}));
        return Json{{"deleted", true}};
    });
}

}  // namespace lectaria
