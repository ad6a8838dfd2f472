#pragma once

#include <cstddef>
#include <string_view>

#include "platform/result.h"

namespace lectaria {

// The argument rules of the highlight and note commands; they need no database,
// so the commands apply them before taking the lock.

// One of "gold", "rose", "sage", "sky", "lavender", byte for byte.
Status check_highlight_color(std::string_view color);

inline constexpr std::size_t kMaxNoteCodePoints = 50'000;

// At most 50,000 code points (not bytes, not UTF-16 units).
Status check_note_length(std::string_view text);

}  // namespace lectaria
