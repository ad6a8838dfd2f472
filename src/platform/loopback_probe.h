#pragma once

#include <chrono>
#include <cstdint>

namespace lectaria {

// Whether something accepts a TCP connection on 127.0.0.1 at the port within
// the time-out; the connection is closed at once.
bool loopback_port_accepts(std::uint16_t port, std::chrono::milliseconds timeout);

}  // namespace lectaria
