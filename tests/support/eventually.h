#pragma once

#include <chrono>
#include <functional>

namespace lectaria::testing {

// A bound on waiting for this program, grown by how many times slower this
// build runs (a sanitizer's). It only bounds a failing test: a passing one
// never waits that long.
std::chrono::milliseconds slowed(std::chrono::milliseconds bound);

// Polls `condition` until it holds or `slowed(limit)` has passed; answers
// whether it held.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace lectaria::testing
