/*
 * Puts whole files in place so that a crash leaves either the old content or the new. Content is
 * written to a temporary file in the target's folder, flushed, then renamed over the target, after
 * which the folder is flushed so that the new name lasts too. Until that rename the temporary file
 * belongs to its object, whose destructor removes it. Those left by a process that died are swept
 * up by name.
 */
#include "db/durable_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

#include "db/file_descriptor.h"
#include "db/file_facts.h"
#include "platform/private_files.h"

namespace lectaria {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTemporaryMarker = ".tmp-";

// fsync covers the file's data whichever descriptor wrote it, so one opened only for reading will
// do.
Status sync_path(const fs::path& path, int flags) {
    const FileDescriptor descriptor(::open(path.c_str(), flags | O_CLOEXEC));
    if (!descriptor.valid() || ::fsync(descriptor.get()) != 0) {
        return system_error_text();
    }
    return {};
}

// The parent path of a bare file name is empty, and means the current folder.
Status sync_folder(const fs::path& folder) {
    return sync_path(folder.empty() ? fs::path(".") : folder, O_RDONLY | O_DIRECTORY);
}

// One write may take fewer bytes than asked: with 10 to write and 4 taken, the next round starts
// at byte 4 with 6 left.
Status write_all(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return system_error_text();
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

}  // namespace

Result<TemporaryFile> TemporaryFile::create(const fs::path& folder, const std::string& stem) {
    std::string pattern = (folder / (stem + kTemporaryMarker + "XXXXXX")).string();
    // Fills in the X's within `pattern` itself, which from here on holds the real name.
    const FileDescriptor descriptor(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!descriptor.valid()) {
        return system_error_text();
    }
    return TemporaryFile(fs::path(pattern));
}

// The source is left with an empty path, so its destructor removes nothing.
TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept : path_(std::exchange(other.path_, fs::path())) {}

TemporaryFile::~TemporaryFile() {
    if (!path_.empty()) {
        remove_quietly(path_);
    }
}

Status TemporaryFile::replace(const fs::path& target) {
    // Flushed before the rename: otherwise a power cut could leave the target's name on missing
    // content.
    TRY(sync_path(path_, O_RDONLY));
    if (::rename(path_.c_str(), target.c_str()) != 0) {
        return system_error_text();
    }
    path_.clear();
    // The target is whole either way; a folder that cannot be flushed only
    // risks the rename itself being undone by a power cut.
    (void)sync_folder(target.parent_path());
    return {};
}

Status copy_file_contents(const fs::path& from, const fs::path& to) {
    const FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!source.valid()) {
        return system_error_text();
    }
    // Without O_CREAT the target must already exist, as a file from `create` does.
    const FileDescriptor target(::open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!target.valid()) {
        return system_error_text();
    }
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t read = ::read(source.get(), buffer.data(), buffer.size());
        if (read == 0) {
            return {};
        }
        if (read < 0) {
            if (errno == EINTR) {
                continue;
            }
            return system_error_text();
        }
        TRY(write_all(target.get(), buffer.data(), static_cast<std::size_t>(read)));
    }
}

// Fails where `to` exists, while a rename replaces it. An error from the folder's flush comes with
// the new name already made.
Status link_durably(const fs::path& from, const fs::path& to) {
    if (::link(from.c_str(), to.c_str()) != 0) {
        return system_error_text();
    }
    return sync_folder(to.parent_path());
}

Status rename_durably(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return system_error_text();
    }
    return sync_folder(to.parent_path());
}

void remove_stale_temporaries(const fs::path& folder, const std::string& stem) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The marker is sought only after the stem, so a stem containing it does not match by
        // itself.
        if (name.rfind(stem, 0) == 0 && name.find(kTemporaryMarker, stem.size()) != std::string::npos) {
            remove_quietly(it->path());
        }
    }
}

}  // namespace lectaria
