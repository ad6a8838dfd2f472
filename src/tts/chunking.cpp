/*
 * Cuts text into pieces for speech and checks voice names, walking UTF-8 by code point so that no
 * character is split.
 */
#include "tts/chunking.h"

#include "platform/unicode_text.h"

namespace lectaria {

namespace {

constexpr std::size_t kLongestVoice = 64;

void add_trimmed(std::vector<std::string>& pieces, const std::string& piece) {
    const std::string_view trimmed = trim_white_space(piece);
    if (!trimmed.empty()) {
        pieces.emplace_back(trimmed);
    }
}

template <typename Allowed>
bool is_voice_of(const std::string& voice, Allowed allowed) {
    // The length is in bytes, so letters outside ASCII use up the 64 faster. Validity is tested
    // before the code points are read.
    if (voice.empty() || voice.size() > kLongestVoice || !is_valid_utf8(voice)) {
        return false;
    }
    return every_code_point(voice, allowed);
}

}  // namespace

std::vector<std::string> split_into_chunks(const std::string& text) {
    std::vector<std::string> pieces;
    std::string current;
    for (std::size_t offset = 0; offset < text.size();) {
        const std::size_t start = offset;
        const char32_t character = next_code_point(text, offset);
        current.append(text, start, offset - start);
        const bool cut = character == U'.' || character == U'!' || character == U'?' || character == U';';
        // Short beginnings stay joined to what follows: in "Dr. Smith left." the first stop comes
        // at 3 bytes and does not cut, the last at 15 does. Spaces not yet trimmed count too.
        if (cut && current.size() > 10) {
            add_trimmed(pieces, current);
            current.clear();
        }
    }
    // Keeps a tail without an end mark; empty or blank text yields no pieces.
    add_trimmed(pieces, current);
    return pieces;
}

bool is_valid_tts_voice(const std::string& voice) {
    return is_voice_of(voice, [](char32_t c) { return is_letter_or_digit(c) || c == U'-' || c == U'_'; });
}

bool is_say_voice_name(const std::string& voice) { return is_voice_of(voice, is_letter_or_digit); }

std::string chosen_voice(const std::optional<std::string>& voice) {
    return voice && is_valid_tts_voice(*voice) ? *voice : DEFAULT_VOICE;
}

}  // namespace lectaria
