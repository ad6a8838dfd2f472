#pragma once

#include <sqlite3.h>

#include <memory>

namespace lectaria {

// A prepared statement read value by value (sqlite3_column_value), as salvage
// and row checks must: finalized when it goes out of scope.
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using OwnedStatement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

}  // namespace lectaria
