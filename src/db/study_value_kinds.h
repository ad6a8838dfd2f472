#pragma once

#include <string_view>

struct sqlite3_value;

namespace lectaria {

// Whether a value of a user table's column is of the kind the study commands
// read there: integer ids, offsets and times, valid UTF-8 texts, one of the five
// highlight colours, NULL only where the column allows it. A column of no known
// kind takes any value. A row with one value that does not fit would make a
// whole list fail.
bool value_fits(std::string_view table, std::string_view column, sqlite3_value* value);

}  // namespace lectaria
