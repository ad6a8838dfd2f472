#pragma once

#include <cstdint>
#include <filesystem>

#include "db/connection.h"

namespace lectaria {

struct SalvagedRows {
    std::int64_t rows = 0;
    // Every row of every user table was read; false when something was skipped.
    bool complete = true;
    // Rows read but left out: a value of the wrong kind (value_fits).
    std::int64_t dropped = 0;
};

// Copies the user rows that can still be read from the database file `source`,
// which may be damaged, into the user tables of `connection`: table by table
// and row by row in id order, stepping over the ids whose pages cannot be read.
// Ids are kept; rows the connection already has win, and rows holding a value of
// the wrong kind are left out and counted. Only tables are read (never a view of
// a user table's name), each within a time bound. The source is only read.
//
// A highlight or note whose id is taken by another row is skipped, or, with
// KeepUnderNewId, kept under a new id (both versions then stay): the second of
// two readings of one copy that may disagree.
enum class SameIdOtherValues { Skip, KeepUnderNewId };
SalvagedRows salvage_user_rows(Connection& connection, const std::filesystem::path& source,
                               SameIdOtherValues same_id = SameIdOtherValues::Skip);

}  // namespace lectaria
