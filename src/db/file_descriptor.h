/*
 * Ties a raw POSIX descriptor to a scope, accepting a failed open's -1 too, so check valid()
 * before using get().
 */
#pragma once

#include <unistd.h>

namespace lectaria {

// An open file descriptor, closed when dropped.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    // A copy would close the same number twice, perhaps after its reuse for another file.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

}  // namespace lectaria
