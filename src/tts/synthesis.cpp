#include "tts/synthesis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/process.h"
#include "tts/chunking.h"
#include "tts/quiet_run.h"
#include "tts/tts_folders.h"
#include "tts/voice_server.h"

namespace lectaria {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> file_larger_than(const std::string& path, std::uintmax_t bytes) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error || size <= bytes) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> synthesize_with_say(const std::string& text, const std::string& voice, std::size_t index,
                                               float rate) {
    const std::string file = chunk_file(index, "aiff");
    std::error_code ignored;
    fs::remove(file, ignored);
    std::vector<std::string> argv = {"say", "-r", std::to_string(say_rate(rate)), "-o", file};
    if (is_say_voice_name(voice)) {
        argv.insert(argv.end(), {"-v", voice});
    }
    // A piece that begins with "-" is spoken, never taken as an option.
    argv.insert(argv.end(), {"--", text});
    if (!ran_to_success(std::move(argv), std::chrono::seconds(60))) {
        return std::nullopt;
    }
    return file_larger_than(file, 256);
}

std::optional<std::string> synthesize_with_server(const std::string& text, const std::string& voice,
                                                  std::size_t index) {
    const std::string file = chunk_file(index, "wav");
    // curl's own "--max-time" of 30 seconds, and a little more.
    if (!ran_to_success(synthesize_request("5", text, voice, file), std::chrono::seconds(35))) {
        return std::nullopt;
    }
    return file_larger_than(file, 1024);
}

}  // namespace

std::vector<std::string> synthesize_request(const char* connect_timeout, const std::string& text,
                                            const std::string& voice, const std::string& file) {
    const std::string body = nlohmann::ordered_json{{"text", text}, {"voice", voice}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
    // "-f": an error page is no audio, whatever its length.
    return {"curl",
            "-sN",
            "-f",
            "--connect-timeout",
            connect_timeout,
            "--max-time",
            "30",
            "-X",
            "POST",
            voice_server_url("/synthesize"),
            "-H",
            "Content-Type: application/json",
            "-d",
            body,
            "-o",
            file};
}

void choose_engine(TtsState& tts) {
    if (piper_server_running()) {
        USE_SAY = false;
    } else if (venv_has_piper()) {
        USE_SAY = !start_piper_and_wait(tts);
    } else {
        USE_SAY = true;
    }
}

int say_rate(float rate) {
    std::int32_t whole = 0;
    if (std::isnan(rate)) {
        whole = 0;
    } else if (rate >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) {
        whole = std::numeric_limits<std::int32_t>::max();
    } else if (rate <= static_cast<float>(std::numeric_limits<std::int32_t>::min())) {
        whole = std::numeric_limits<std::int32_t>::min();
    } else {
        whole = static_cast<std::int32_t>(rate);
    }
    return std::clamp(whole, 50, 500);
}

std::string playback_speed_text(float rate) {
    if (USE_SAY) {
        return "1.00";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(rate) / 175.0);
    return text;
}

std::optional<std::string> synthesize_chunk(const std::string& text, const std::string& voice, std::size_t index,
                                            float rate) {
    // Checked again before every write: the folder may have been removed and
    // something else put in its place since the reading began.
    if (!prepare_chunk_folder()) {
        return std::nullopt;
    }
    return USE_SAY ? synthesize_with_say(text, voice, index, rate) : synthesize_with_server(text, voice, index);
}

}  // namespace lectaria
