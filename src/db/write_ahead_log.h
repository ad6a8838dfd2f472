#pragma once

#include <cstdint>
#include <filesystem>
#include <set>

#include "platform/result.h"

namespace lectaria {

// What SQLite would replay of a write-ahead log: the frames up to its last
// commit whose salts and checksums hold.
struct LogCommits {
    std::uint64_t committed_frames = 0;
    std::uint32_t page_size = 0;
    // The pages that the last committed transaction wrote.
    std::set<std::int64_t> last_transaction_pages;
};

// Reads the log frame by frame, holding one frame at a time. A log SQLite would
// ignore (a header that does not hold, no commit) has no committed frames; a
// read that fails is an error.
Result<LogCommits> read_log_commits(const std::filesystem::path& log);

}  // namespace lectaria
