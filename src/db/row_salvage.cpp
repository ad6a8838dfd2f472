/*
 * Copies what still reads of the user's tables from a damaged database into another one. For each
 * restored table, salvage_table walks the rows by rowid through a TableReader; where the reading
 * breaks off, first_readable_id finds the id at which it can go on. A row that the target already
 * holds is left out or, through SecondVersions, kept under a new id. The tallies of the tables are
 * added up, and one incomplete table makes the whole result incomplete.
 */
#include "db/row_salvage.h"

#include <sqlite3.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/owned_statement.h"
#include "db/row_queries.h"
#include "db/statement_time_bound.h"
#include "db/study_value_kinds.h"
#include "db/user_data_restore.h"

namespace lectaria {

namespace {

constexpr std::int64_t kLastId = std::numeric_limits<std::int64_t>::max();
// Each answer out of order moves the search on by a single id, so this limits how often that is
// tried in one table.
constexpr int kOutOfOrderLimit = 1000;

// Nothing means that the SQL did not prepare. The pointer is then null, and finalizing null does
// nothing.
std::optional<OwnedStatement> prepare(Connection& connection, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection.handle(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    return OwnedStatement(statement);
}

// For two columns this gives their quoted names or "?1, ?2". Parameter numbers are list positions
// plus one, so both forms of the same list match up in an INSERT.
std::string joined(const std::vector<std::string>& columns, bool as_parameters) {
    std::string list;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        list += i == 0 ? "" : ", ";
        list += as_parameters ? "?" + std::to_string(i + 1) : quote_identifier(columns[i]);
    }
    return list;
}

// End is the proper end of the table; after Unreadable there may be more rows further on.
enum class Step { Row, End, Unreadable };

// The rows of one table of the damaged file from a given id on.
class TableReader {
public:
    explicit TableReader(OwnedStatement statement) : statement_(std::move(statement)) {}

    // Goes to the first row at or above `from`. The reset must come first: SQLite refuses to bind
    // to a statement in mid-run, and after an error it lets the reader start afresh.
    Step seek(std::int64_t from) {
        sqlite3_reset(statement_.get());
        sqlite3_bind_int64(statement_.get(), 1, from);
        return next();
    }
    Step next() {
        switch (sqlite3_step(statement_.get())) {
            case SQLITE_ROW: return Step::Row;
            case SQLITE_DONE: return Step::End;
            default: return Step::Unreadable;
        }
    }
    // The SELECT puts the rowid at position 0, so the copied columns are shifted by one: column 0
    // here is position 1. A value holds only until the next step or reset and must be bound before
    // then.
    std::int64_t id() const { return sqlite3_column_int64(statement_.get(), 0); }
    const char* column_name(int column) const { return sqlite3_column_name(statement_.get(), column + 1); }
    sqlite3_value* value(int column) const { return sqlite3_column_value(statement_.get(), column + 1); }

private:
    OwnedStatement statement_;
};

// The smallest id at or above `from` from which the table reads again, or
// nothing. Ids below a torn page read up to it and those above it read from
// past it, so doubling steps find a readable id and halving steps its edge.
std::optional<std::int64_t> first_readable_id(TableReader& reader, std::int64_t from) {
    // End counts as readable too, as no rows are left to look for.
    if (reader.seek(from) != Step::Unreadable) {
        return from;
    }
    // Unsigned, because from the lowest id to the last the distance is 2^64 - 1, too large for a
    // signed number.
    const std::uint64_t room = static_cast<std::uint64_t>(kLastId) - static_cast<std::uint64_t>(from);
    if (room == 0) {
        return std::nullopt;
    }
    auto id_at = [from](std::uint64_t distance) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(from) + distance);
    };
    // `unreadable` is the largest distance known to fail. Say `from` is 100 and reading works
    // again from 105: distances 1, 2 and 4 fail and 8 reads, then halving tries 6 and 5, which
    // both read, and the answer is 105.
    std::uint64_t unreadable = 0;
    std::uint64_t distance = 1;
    while (reader.seek(id_at(distance)) == Step::Unreadable) {
        if (distance == room) {
            return std::nullopt;
        }
        unreadable = distance;
        // Beyond half of the room a doubling would pass the last id, so the last id itself is
        // tried; if that fails as well, the search gives up.
        distance = distance > room / 2 ? room : distance * 2;
    }
    // Here `distance` reads and `unreadable` does not; each round moves one of them to the middle
    // until they are neighbours.
    while (distance - unreadable > 1) {
        const std::uint64_t middle = unreadable + (distance - unreadable) / 2;
        (reader.seek(id_at(middle)) == Step::Unreadable ? unreadable : distance) = middle;
    }
    return id_at(distance);
}

// Whether the source has no such name, a table of it, or something else (a view, say).
enum class NameKind { None, Table, Other };
NameKind kind_of(Connection& source, const std::string& table) {
    const auto row = query_optional(source, "SELECT type FROM main.sqlite_schema WHERE name = ?1",
                                    {std::string_view(table)}, {{"type", ColumnKind::Text}});
    if (row && !*row) {
        return NameKind::None;
    }
    // A lookup that fails lands in Other, so a schema that does not read makes the salvage
    // incomplete and is not mistaken for an absent table.
    return row && (**row)["type"] == "table" ? NameKind::Table : NameKind::Other;
}

// A row whose id the connection holds already with other values: kept beside
// it under a new id where the table's rows have nothing but their id to tell
// them apart (highlights and notes), so that neither version is lost.
class SecondVersions {
public:
    // For other tables, or where id is not among the shared columns, both statements stay empty
    // and keep adds nothing.
    SecondVersions(Connection& connection, const std::string& table, const std::vector<std::string>& shared) {
        if (table != "highlights" && table != "notes") {
            return;
        }
        std::vector<std::string> without_id;
        std::string same = "SELECT 1 FROM main." + quote_identifier(table) + " WHERE ";
        for (std::size_t i = 0; i < shared.size(); ++i) {
            // IS also matches NULL with NULL, which = does not; with = a row holding a NULL would
            // not be found equal to itself.
            same += (i == 0 ? "" : " AND ") + quote_identifier(shared[i]) + " IS ?" + std::to_string(i + 1);
            if (shared[i] != "id") {
                without_id.push_back(shared[i]);
            }
        }
        if (without_id.size() == shared.size()) {
            return;
        }
        // The lookup compares the id as well, while the insert leaves it out so that SQLite
        // assigns a new one.
        same_ = prepare(connection, same);
        anew_ = prepare(connection, "INSERT INTO main." + quote_identifier(table) + " (" + joined(without_id, false) +
                                        ") VALUES (" + joined(without_id, true) + ")");
        for (std::size_t i = 0; i < shared.size(); ++i) {
            if (shared[i] != "id") {
                // Maps the insert's parameters to shared columns: for id, verse_id and color it
                // holds 1 and 2.
                positions_.push_back(static_cast<int>(i));
            }
        }
    }

    // Keeps the row under a new id unless an equal one is there; answers the rows added.
    int keep(const std::function<sqlite3_value*(int)>& value) {
        if (!same_ || !anew_) {
            return 0;
        }
        sqlite3_reset(same_->get());
        for (int column = 0; column < sqlite3_bind_parameter_count(same_->get()); ++column) {
            sqlite3_bind_value(same_->get(), column + 1, value(column));
        }
        // If note 5 is there with the same values, nothing is added; if its text differs, the
        // source's version goes on to the insert below.
        if (sqlite3_step(same_->get()) == SQLITE_ROW) {
            return 0;
        }
        sqlite3_reset(anew_->get());
        for (std::size_t i = 0; i < positions_.size(); ++i) {
            sqlite3_bind_value(anew_->get(), static_cast<int>(i) + 1, value(positions_[i]));
        }
        return sqlite3_step(anew_->get()) == SQLITE_DONE ? 1 : 0;
    }

private:
    std::optional<OwnedStatement> same_;
    std::optional<OwnedStatement> anew_;
    std::vector<int> positions_;
};

SalvagedRows salvage_table(Connection& connection, Connection& source, const std::string& table,
                           SameIdOtherValues same_id) {
    // An absent table gives the default result; another kind of object under the name gives one
    // marked incomplete.
    switch (kind_of(source, table)) {
        case NameKind::None: return {};
        case NameKind::Other: return {0, false};
        case NameKind::Table: break;
    }
    const StatementTimeBound bound(source, StatementTimeBound::kAtStart);
    const auto source_columns = table_columns(source, "main", table);
    if (!source_columns) {
        return {0, false};
    }
    const auto main_columns = table_columns(connection, "main", table);
    if (!main_columns) {
        return {0, false};
    }
    // Columns known to one side only are left out, so highlights from before the offsets were
    // added still copy, and the new columns take their defaults.
    const auto shared = common_columns(*main_columns, *source_columns);
    if (shared.empty()) {
        return {};
    }
    // Names come only from the fixed table list and the fresh copy's own schema.
    const std::string quoted_table = quote_identifier(table);
    // The rowid orders the walk even in a table without an id column, and the lower limit lets a
    // seek resume at a chosen id.
    auto read = prepare(source, "SELECT rowid, " + joined(shared, false) + " FROM main." + quoted_table +
                                    " WHERE rowid >= ?1 ORDER BY rowid");
    // OR IGNORE passes over a row that breaks a uniqueness or NOT NULL rule: the step still
    // succeeds, with 0 changes.
    auto insert = prepare(connection, "INSERT OR IGNORE INTO main." + quoted_table + " (" + joined(shared, false) +
                                          ") VALUES (" + joined(shared, true) + ")");
    if (!read || !insert) {
        return {0, false};
    }
    TableReader reader(std::move(*read));
    std::optional<SecondVersions> second_versions;
    if (same_id == SameIdOtherValues::KeepUnderNewId) {
        second_versions.emplace(connection, table, shared);
    }
    SalvagedRows salvaged;
    // Rowids may be negative, so the walk starts at the lowest.
    std::int64_t from = std::numeric_limits<std::int64_t>::min();
    int out_of_order = 0;
    for (Step step = reader.seek(from); step != Step::End;) {
        if (step == Step::Row && reader.id() < from) {
            // A damaged tree answering out of order: its rows there are not trusted.
            if (++out_of_order > kOutOfOrderLimit || from == kLastId) {
                salvaged.complete = false;
                break;
            }
            // Asking again from the same id could bring the same answer without end. The test
            // above also stops at the last id, where this would overflow.
            ++from;
            step = Step::Unreadable;
        }
        if (step == Step::Unreadable) {
            salvaged.complete = false;
            const auto readable = first_readable_id(reader, from);
            if (!readable) {
                break;
            }
            from = *readable;
            // The search leaves the reader wherever its last probe went, so the row must be sought
            // again.
            step = reader.seek(from);
            continue;
        }
        bool fits = true;
        // The insert was stepped for the row before and takes new values only after a reset.
        sqlite3_reset(insert->get());
        for (int column = 0; column < static_cast<int>(shared.size()); ++column) {
            fits = fits && value_fits(table, reader.column_name(column), reader.value(column));
            sqlite3_bind_value(insert->get(), column + 1, reader.value(column));
        }
        // One value that does not fit drops the whole row, which is counted but does not make the
        // salvage incomplete.
        if (!fits) {
            ++salvaged.dropped;
        } else if (sqlite3_step(insert->get()) == SQLITE_DONE) {
            const int added = sqlite3_changes(connection.handle());
            salvaged.rows += added;
            if (added == 0 && second_versions) {
                salvaged.rows += second_versions->keep([&](int column) { return reader.value(column); });
            }
        } else {
            salvaged.complete = false;
        }
        // The last id has no successor; adding 1 would overflow.
        if (reader.id() == kLastId) {
            break;
        }
        // `from` is the lowest id not yet dealt with: after row 41 it is 42, where a search would
        // start and below which an answer is out of order.
        from = reader.id() + 1;
        step = reader.next();
    }
    return salvaged;
}

}  // namespace

// Begins no transaction of its own, so whether the rows are committed together is up to the
// caller. A source that does not open gives no rows and an incomplete result.
SalvagedRows salvage_user_rows(Connection& connection, const std::filesystem::path& source, SameIdOtherValues same_id) {
    auto opened = Connection::open_read_only(source.string());
    if (!opened) {
        return {0, false};
    }
    SalvagedRows salvaged;
    for (const std::string table : kRestoredTables) {
        const auto from_table = salvage_table(connection, *opened, table, same_id);
        salvaged.rows += from_table.rows;
        salvaged.dropped += from_table.dropped;
        salvaged.complete = salvaged.complete && from_table.complete;
    }
    return salvaged;
}

}  // namespace lectaria
