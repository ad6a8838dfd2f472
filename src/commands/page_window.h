#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

namespace lectaria {

// One page of a paged list: a given limit is clamped to 1..200 (none means 50);
// an offset of 0 or below, or none, starts at the first row.
struct PageWindow {
    std::int64_t limit = 50;
    std::int64_t offset = 0;
};

inline PageWindow page_window(std::optional<std::int64_t> limit, std::optional<std::int64_t> offset) {
    return PageWindow{limit ? std::clamp<std::int64_t>(*limit, 1, 200) : 50, offset && *offset > 0 ? *offset : 0};
}

}  // namespace lectaria
