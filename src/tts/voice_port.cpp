/*
 * Chooses the first port of the voice server's range.
 */
#include "tts/voice_port.h"

#include <limits>

#ifdef LECTARIA_TEST_BUILD
#include "platform/port_setting.h"
#endif

namespace lectaria {

std::uint16_t first_voice_port() {
#ifdef LECTARIA_TEST_BUILD
    // 65535 - 9 = 65526, the highest start whose tenth port still fits in 16 bits.
    constexpr auto kHighestFirst = std::numeric_limits<std::uint16_t>::max() - (kVoicePortCount - 1);
    if (const auto port = port_from_environment("LECTARIA_TEST_VOICE_PORT", kHighestFirst)) {
        return *port;
    }
#endif
    return kVoiceServerPort;
}

}  // namespace lectaria
