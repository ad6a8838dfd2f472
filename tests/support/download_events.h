#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace lectaria::testing {

// The payload of one download progress event, as the page receives it.
inline nlohmann::json download_event(std::uint64_t completed, const std::string& message, std::int64_t percent,
                                     const std::string& status, std::uint64_t total) {
    return {{"completed", completed}, {"message", message}, {"percent", percent}, {"status", status}, {"total", total}};
}

inline const std::string kDownloadInterrupted = "Download interrupted. Check your internet connection and try again.";

}  // namespace lectaria::testing
