#pragma once

#include <mutex>
#include <optional>

#include "dispatch/shell_handle.h"

namespace lectaria {

// What every reading owes when it ends, replaced or not: the final
// {"verseId": null} of a verse reading and the removal of the chunk folder.
// Whoever sees the end first does it, once: the player, or the command that
// replaces the reading (the player may still be inside a synthesis then).
class ReadingEnd {
public:
    // `shell` for a verse reading, whose end the page is told; nothing for free text.
    explicit ReadingEnd(std::optional<ShellHandle> shell) : shell_(std::move(shell)) {}

    // The first call does the duties; later calls wait until they are done and return.
    void finish();

private:
    std::mutex mutex_;
    bool done_ = false;
    std::optional<ShellHandle> shell_;
};

}  // namespace lectaria
