/*
 * Judges a path in two looks, lstat on the name and then fstat on the descriptor really opened, so
 * that a swap between them is noticed. Regular is answered only for a regular file that opened for
 * reading.
 */
#include "db/file_kinds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lectaria {

namespace {

std::string what_it_is(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "it is a folder";
    }
    if (S_ISFIFO(mode)) {
        return "it is a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "it is a socket";
    }
    if (S_ISLNK(mode)) {
        return "it is a symbolic link";
    }
    return "it is a device";
}

}  // namespace

FileFacts file_facts(const std::filesystem::path& path) {
    struct stat facts {};
    if (::lstat(path.c_str(), &facts) != 0) {
        // A missing name gives the default facts, with no reason; another lstat failure, such as a
        // folder that may not be searched, counts as Unreadable.
        return errno == ENOENT ? FileFacts{} : FileFacts{FileKind::Unreadable, std::strerror(errno)};
    }
    if (!S_ISREG(facts.st_mode)) {
        return {S_ISDIR(facts.st_mode) ? FileKind::Folder : FileKind::NotAFile, what_it_is(facts.st_mode)};
    }
    // O_NONBLOCK and O_NOFOLLOW: should something else have taken the name since, the open neither waits nor follows.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return {FileKind::Unreadable, std::string("it cannot be read: ") + std::strerror(errno)};
    }
    struct stat opened {};
    // Asks about the descriptor, since the name may point elsewhere by now.
    const bool regular = ::fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode);
    ::close(descriptor);
    if (!regular) {
        return {FileKind::NotAFile, what_it_is(opened.st_mode)};
    }
    return {FileKind::Regular, {}};
}

}  // namespace lectaria
