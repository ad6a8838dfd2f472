#pragma once

#include <filesystem>
#include <string>

namespace lectaria {

// What is at a path of the data folder, told without opening anything that
// could block (a FIFO) or follow a link.
enum class FileKind { Missing, Regular, Unreadable, NotAFile, Folder };

struct FileFacts {
    FileKind kind = FileKind::Missing;
    // Why it cannot serve as a file: what it is instead, or why it cannot be read.
    std::string why;
};

FileFacts file_facts(const std::filesystem::path& path);

}  // namespace lectaria
