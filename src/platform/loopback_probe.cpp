#include "platform/loopback_probe.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace lectaria {

bool loopback_port_accepts(std::uint16_t port, std::chrono::milliseconds timeout) {
    const int socket_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket_fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool accepted = connect(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!accepted && errno == EINPROGRESS) {
        pollfd watched{socket_fd, POLLOUT, 0};
        // A time-out gives 0 and a failed wait -1; both count as not accepted.
        if (poll(&watched, 1, static_cast<int>(timeout.count())) == 1) {
            // A refused connection makes the socket ready too, so only SO_ERROR tells success from
            // failure.
            int failure = 0;
            socklen_t length = sizeof failure;
            accepted = getsockopt(socket_fd, SOL_SOCKET, SO_ERROR, &failure, &length) == 0 && failure == 0;
        }
    }
    close(socket_fd);
    return accepted;
}

}  // namespace lectaria
