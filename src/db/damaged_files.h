#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/result.h"

namespace lectaria {

// What is wrong with a database file SQLite cannot read or whose user tables
// fail the quick check, or nothing when it is sound (or holds no database at
// all: an empty file). Other failures to read it (another program holding it,
// no right to read it) are returned: they are no damage.
Result<std::optional<std::string>> find_damage(const std::filesystem::path& file);

// Keeps a damaged working copy under a second name, "<name>.damaged-<UTC date
// and time>" (its write-ahead log beside it as "...-wal"), while the file
// itself stays where it is. A name given to the same file by an earlier start
// that ended early is used again. Answers the name.
Result<std::filesystem::path> keep_aside(const std::filesystem::path& file);

// Keeps a copy of the bytes of `file` and of its write-ahead log under such a
// name: a second name would not do where the file is then written in place.
Result<std::filesystem::path> copy_aside(const std::filesystem::path& file);

// Moves a damaged file (no working copy: it has no log) to such a name.
Result<std::filesystem::path> move_aside(const std::filesystem::path& file);

// Moves `file` aside as above when it is damaged, with a "[db] " line; answers
// whether it did.
Result<bool> move_aside_if_damaged(const std::filesystem::path& file);

// Removes all but the newest three damaged copies of `file`, except those that
// may hold a note or highlight the working copy beside them lacks. `newest`,
// the copy just made, counts as the newest whatever its name.
void prune_damaged_copies(const std::filesystem::path& file, const std::filesystem::path& newest);

}  // namespace lectaria
