#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lectaria {

inline constexpr const char* kPullProgressEvent = "ollama-pull-progress";

// Reads the engine's download answer, one JSON object per line, into the
// events the page is sent. Equal percents in a row are sent once.
class PullProgress {
public:
    struct Step {
        std::optional<nlohmann::json> event;  // the progress event, when one is due
        std::optional<std::string> error;     // the line's "error" text: the download failed
    };

    // Unreadable, empty and non-JSON lines give nothing and change nothing.
    Step read_line(std::string_view line);
    // Some line said "success".
    bool succeeded() const { return succeeded_; }

private:
    std::int64_t last_percent_ = -1;
    bool succeeded_ = false;
};

nlohmann::json pull_error_event(const std::string& message);
nlohmann::json pull_success_event();

}  // namespace lectaria
