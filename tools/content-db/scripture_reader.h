#pragma once

#include <filesystem>

#include "library.h"

namespace lectaria::content_db {

// Reads one volume's JSON file from the package folder. Throws with the file
// and the place named when the file is missing, malformed or misnumbered.
Volume read_volume(const std::filesystem::path& package, const VolumeFacts& facts);

}  // namespace lectaria::content_db
