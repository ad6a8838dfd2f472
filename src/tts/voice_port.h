#pragma once

#include <cstdint>

namespace lectaria {

// The voice server listens on the first free port of kVoicePortCount from
// kVoiceServerPort (8095 to 8104).
inline constexpr std::uint16_t kVoiceServerPort = 8095;
inline constexpr std::uint16_t kVoicePortCount = 10;

// kVoiceServerPort. A test build alone also reads LECTARIA_TEST_VOICE_PORT, so
// that tests side by side each use ten ports of their own.
std::uint16_t first_voice_port();

}  // namespace lectaria
