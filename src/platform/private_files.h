#pragma once

#include <filesystem>

#include "platform/result.h"

namespace lectaria {

// Creates the folder and any missing parents readable by their owner only
// (0700, as the XDG base-directory rules ask) and narrows the folder itself to
// 0700 when an earlier version made it readable by everyone.
Status create_private_folder(const std::filesystem::path& folder);

// Narrows an existing file to 0600; a missing file is left alone.
void restrict_to_owner(const std::filesystem::path& file);

// The text of the C library's last error (errno), as the file system reports it.
Error system_error_text();

}  // namespace lectaria
