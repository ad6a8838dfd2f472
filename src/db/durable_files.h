#pragma once

#include <filesystem>
#include <string>

#include "platform/result.h"

namespace lectaria {

// A file of unique name beside the file it will replace, readable by its owner
// only. It is removed when dropped, unless it has replaced its target.
class TemporaryFile {
public:
    // Named "<stem>.tmp-XXXXXX" in `folder`.
    static Result<TemporaryFile> create(const std::filesystem::path& folder, const std::string& stem);

    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    const std::filesystem::path& path() const { return path_; }

    // Flushes the file to disk, renames it over `target` in one step and flushes
    // the folder, so that after a crash or power cut `target` is either the old
    // file or this one, whole.
    Status replace(const std::filesystem::path& target);

private:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

// Copies the bytes of `from` into the existing file `to`, which is truncated first.
Status copy_file_contents(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives the file `from` the second name `to` (a hard link) and flushes the
// folder, so the name survives a power cut. Fails where `to` exists.
Status link_durably(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `from` to `to` and flushes the folder.
Status rename_durably(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes what a process that ended mid-way left of its temporary files (and of
// their SQLite journals). Only one process at a time may refresh the folder: the
// instance lock sees to that.
void remove_stale_temporaries(const std::filesystem::path& folder, const std::string& stem);

}  // namespace lectaria
