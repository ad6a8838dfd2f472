#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lectaria {

// The local AI engine listens on the loopback interface at this port.
inline constexpr std::uint16_t OLLAMA_PORT = 11434;
// The one model every generation request names.
inline constexpr const char* OLLAMA_MODEL = "mistral:7b";

// OLLAMA_PORT. A test build alone also reads LECTARIA_TEST_OLLAMA_PORT, so that
// tests can run our fake engine on a free port of their own, side by side.
std::uint16_t engine_port();

// "http://localhost:<port><path>": by host name, as every engine request is.
std::string engine_url(std::string_view path);

}  // namespace lectaria
