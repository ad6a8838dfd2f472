#pragma once

#include <cstdint>
#include <filesystem>

#include "db/connection.h"

namespace lectaria {

struct SalvagedRows {
    std::int64_t rows = 0;
    // Every row of every user table was read; false when something was skipped.
    bool complete = true;
};

// Copies the user rows that can still be read from the database file `source`,
// which may be damaged, into the user tables of `connection`: table by table
// and row by row in id order, stepping over the ids whose pages cannot be read.
// Ids are kept; rows the connection already has win. The source is only read.
SalvagedRows salvage_user_rows(Connection& connection, const std::filesystem::path& source);

}  // namespace lectaria
