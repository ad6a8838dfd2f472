#include "tts/synthesis.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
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
                                               float rate, const SynthesisRunner& run) {
    const std::string file = chunk_file(index, "aiff");
    std::error_code ignored;
    fs::remove(file, ignored);
    std::vector<std::string> argv = {"say", "-r", std::to_string(say_rate(rate)), "-o", file};
    if (is_say_voice_name(voice)) {
        argv.insert(argv.end(), {"-v", voice});
    }
    // A piece that begins with "-" is spoken, never taken as an option.
    argv.insert(argv.end(), {"--", text});
    if (!run(std::move(argv))) {
        return std::nullopt;
    }
    return file_larger_than(file, 256);
}

std::optional<std::string> synthesize_with_server(const std::string& text, const std::string& voice, std::size_t index,
                                                  std::uint16_t port, const SynthesisRunner& run) {
    const std::string file = chunk_file(index, "wav");
    if (!run(synthesize_request(port, "5", text, voice, file))) {
        return std::nullopt;
    }
    return file_larger_than(file, 1024);
}

}  // namespace

std::vector<std::string> synthesize_request(std::uint16_t port, const char* connect_timeout, const std::string& text,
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
            voice_server_url(port, "/synthesize"),
            "-H",
            "Content-Type: application/json",
            "-d",
            body,
            "-o",
            file};
}

void choose_engine(TtsState& tts) {
    // A read command answers within this, whatever the voice server does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(9);
    if (piper_server_running(tts.piper_port())) {
        tts.set_use_say(false);
    } else if (venv_has_piper()) {
        tts.set_use_say(!start_piper_and_wait(tts, deadline));
    } else {
        tts.set_use_say(true);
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

std::string playback_speed_text(float rate, bool use_say) {
    if (use_say) {
        return "1.00";
    }
    // to_chars ignores the locale: a decimal-comma locale must not turn "2.00"
    // into "2,00", which the player refuses.
    char text[32];
    const auto written =
        std::to_chars(text, text + sizeof text, static_cast<double>(rate) / 175.0, std::chars_format::fixed, 2);
    return std::string(text, written.ptr);
}

std::optional<std::string> synthesize_chunk(const std::string& text, const std::string& voice, std::size_t index,
                                            float rate, const VoiceEngine& engine, const SynthesisRunner& run) {
    // Checked again before every write: the folder may have been removed and
    // something else put in its place since the reading began.
    if (!prepare_chunk_folder()) {
        return std::nullopt;
    }
    return engine.use_say ? synthesize_with_say(text, voice, index, rate, run)
                          : synthesize_with_server(text, voice, index, engine.piper_port, run);
}

}  // namespace lectaria
