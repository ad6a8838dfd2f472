#pragma once

#include <chrono>
#include <functional>

namespace lectaria::testing {

// Polls `condition` until it holds or `limit` has passed; answers whether it
// held. The limit only bounds a failing test: a passing one returns at once.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace lectaria::testing
