#include "ai/engine_endpoint.h"

#ifdef LECTARIA_TEST_BUILD
#include <cstdlib>

#include "commands/decimal_text.h"
#endif

namespace lectaria {

std::uint16_t engine_port() {
#ifdef LECTARIA_TEST_BUILD
    if (const char* text = std::getenv("LECTARIA_TEST_OLLAMA_PORT")) {
        const auto port = parse_signed_decimal(text);
        if (port && *port > 0 && *port <= 65535) {
            return static_cast<std::uint16_t>(*port);
        }
    }
#endif
    return OLLAMA_PORT;
}

std::string engine_url(std::string_view path) {
    return "http://localhost:" + std::to_string(engine_port()) + std::string(path);
}

}  // namespace lectaria
