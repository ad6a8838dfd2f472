#pragma once

#include <chrono>
#include <cstdint>

namespace lectaria {

// Whether something accepts a TCP connection on the IPv4 loopback address at
// `port` within `timeout`; a connection made is closed at once.
bool tcp_probe_loopback(std::uint16_t port, std::chrono::milliseconds timeout);

}  // namespace lectaria
