/*
 * Supplies the engine's port and builds request URLs from it; in a test build an environment
 * variable can replace the fixed port.
 */
#include "ai/engine_endpoint.h"

#ifdef LECTARIA_TEST_BUILD
#include "platform/port_setting.h"
#endif

namespace lectaria {

std::uint16_t engine_port() {
#ifdef LECTARIA_TEST_BUILD
    if (const auto port = port_from_environment("LECTARIA_TEST_OLLAMA_PORT")) {
        return *port;
    }
#endif
    return OLLAMA_PORT;
}

std::string engine_url(std::string_view path) {
    return "http://localhost:" + std::to_string(engine_port()) + std::string(path);
}

}  // namespace lectaria
