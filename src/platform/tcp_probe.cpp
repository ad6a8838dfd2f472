/*
 * Tests a local port by starting a non-blocking connect, waiting for its outcome with poll, and
 * reading that outcome from the socket. The socket's owner closes it on every return path.
 */
#include "platform/tcp_probe.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace lectaria {

namespace {

class Socket {
public:
    Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
    ~Socket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

bool tcp_probe_loopback(std::uint16_t port, std::chrono::milliseconds timeout) {
    Socket socket;
    if (socket.fd() < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return true;
    }
    // EINPROGRESS means the handshake is still under way; any other error already settles the
    // answer.
    if (errno != EINPROGRESS) {
        return false;
    }
    pollfd waiting{socket.fd(), POLLOUT, 0};
    int ready = 0;
    do {
        ready = ::poll(&waiting, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    // Zero is the time-out, negative a failure of poll itself.
    if (ready <= 0) {
        return false;
    }
    // A refused connection also ends the wait, so only a pending error of 0 proves that the
    // connection was made.
    int failure = 0;
    socklen_t length = sizeof failure;
    return ::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &failure, &length) == 0 && failure == 0;
}

}  // namespace lectaria
