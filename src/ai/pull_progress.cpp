/*
 * Turns the engine's streamed download answer into progress events, one line at a time. Members
 * are read leniently: one that is missing or of the wrong type counts as empty text or zero.
 * Between lines only the last percent and whether success was seen are kept, so one object must be
 * fed the lines of one download in order. The closing error and success events do not touch that
 * state.
 */
#include "ai/pull_progress.h"

#include <limits>

#include "platform/json_reply.h"
#include "platform/unicode_text.h"

namespace lectaria {

namespace {

using nlohmann::json;

// A line may be any JSON value; only an object has members.
const json* member(const json& line, const char* key) {
    if (!line.is_object()) {
        return nullptr;
    }
    const auto value = line.find(key);
    return value != line.end() ? &*value : nullptr;
}

std::string text_member(const json& line, const char* key) {
    const json* value = member(line, key);
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

std::uint64_t byte_count(const json& line, const char* key) {
    const json* value = member(line, key);
    // A negative or fractional count is not an unsigned JSON number, so it reads as 0.
    return value != nullptr && value->is_number_unsigned() ? value->get<std::uint64_t>() : 0;
}

// The quotient first, then the product, truncated toward zero; a value beyond
// the 64-bit range is the largest 64-bit integer.
std::int64_t percent_of(std::uint64_t completed, std::uint64_t total) {
    const double percent = static_cast<double>(completed) / static_cast<double>(total) * 100.0;
    // Casting a double beyond the target range is undefined, so this test must come before the
    // cast. The literal rounds to 2^63 as a double, hence ">=".
    if (percent >= 9223372036854775807.0) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(percent);
}

json progress_event(std::uint64_t completed, const std::string& message, std::int64_t percent,
                    const std::string& status, std::uint64_t total) {
    return json{
        {"completed", completed}, {"message", message}, {"percent", percent}, {"status", status}, {"total", total}};
}

}  // namespace

PullProgress::Step PullProgress::read_line(std::string_view text) {
    Step step;
    if (text.empty() || !is_valid_utf8(text)) {
        return step;
    }
    const auto parsed = parse_json_reply(text);
    if (!parsed) {
        return step;
    }
    const json& line = *parsed;
    const std::string status = text_member(line, "status");
    if (status == "success") {
        succeeded_ = true;
    }
    const std::uint64_t completed = byte_count(line, "completed");
    const std::uint64_t total = byte_count(line, "total");
    if (total != 0) {
        constexpr std::uint64_t kMebibyte = 1048576;
        const std::string message = status + " \u2014 " + std::to_string(completed / kMebibyte) + " / " +
                                    std::to_string(total / kMebibyte) + " MB";
        // With completed 524288000 and total 1048576000 the message ends in "500 / 1000 MB" and
        // the percent is 50.
        const std::int64_t percent = percent_of(completed, total);
        if (percent != last_percent_) {
            step.event = progress_event(completed, message, percent, status, total);
        }
        last_percent_ = percent;
    } else {
        step.event = progress_event(completed, status, 0, status, 0);
        // No counts give -1, so the next line with a total sends its event even if its percent
        // equals the one before this line.
        last_percent_ = -1;
    }
    // Checked apart from the progress above, so one line can give both an event and an error.
    if (const json* error = member(line, "error"); error != nullptr && error->is_string()) {
        step.error = error->get<std::string>();
    }
    return step;
}

json pull_error_event(const std::string& message) { return progress_event(0, message, 0, "error", 0); }

json pull_success_event() { return progress_event(0, "Model ready!", 100, "success", 0); }

}  // namespace lectaria
