/*
 * Checks highlight colors against a fixed list and note texts against a length limit, answering an
 * empty Status or an error message.
 */
#include "commands/study_validation.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/unicode_text.h"

namespace lectaria {

namespace {
constexpr std::array<std::string_view, 5> kHighlightColors = {"gold", "rose", "sage", "sky", "lavender"};
}  // namespace

Status check_highlight_color(std::string_view color) {
    if (std::find(kHighlightColors.begin(), kHighlightColors.end(), color) == kHighlightColors.end()) {
        return make_error("Invalid highlight color: " + std::string(color));
    }
    return {};
}

Status check_note_length(std::string_view text) {
    // Exactly 50,000 passes. The message spells the limit out, so it must change together with
    // kMaxNoteCodePoints.
    if (count_code_points(text) > kMaxNoteCodePoints) {
        return make_error("Note text too long (max 50,000 characters)");
    }
    return {};
}

}  // namespace lectaria
