#pragma once

#include <cstdint>
#include <string>

namespace lectaria {

// What a start recovered from a damaged working copy, for the page to tell once.
struct StudyDataRecovery {
    // Where the damaged file was kept.
    std::string kept_as;
    std::int64_t highlights = 0;
    std::int64_t notes = 0;
    std::int64_t reading_progress = 0;
    // Rows read but left out for holding a value of the wrong kind.
    std::int64_t dropped = 0;
};

}  // namespace lectaria
