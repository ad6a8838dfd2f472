/*
 * Passes the path's native bytes through decode_lossy and returns the result.
 */
#include "platform/path_text.h"

#include "platform/unicode_text.h"

namespace lectaria {

std::string path_text(const std::filesystem::path& path) { return decode_lossy(path.native()); }

}  // namespace lectaria
