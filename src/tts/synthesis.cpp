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

// curl's own status for a reply larger than --max-filesize allows.
constexpr int kCurlFileTooLarge = 63;

std::string ended_text(const std::string& program, const ExitStatus& status) {
    return status.exited_normally ? program + " ended with status " + std::to_string(status.code)
                                  : program + " was ended by signal " + std::to_string(status.signal);
}

// The file, when the program succeeded and wrote more than `least` bytes.
Result<std::string> written_audio(const std::string& program, const ExitStatus& status, const std::string& file,
                                  std::uintmax_t least) {
    if (!status.success()) {
        return make_error(ended_text(program, status));
    }
    std::error_code error;
    const auto size = fs::file_size(file, error);
    if (error || size <= least) {
        return make_error(program + " wrote no audio");
    }
    return file;
}

Result<std::string> synthesize_with_say(const std::string& text, const std::string& voice, std::size_t index,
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
    ProcessOptions options;
    options.argv = std::move(argv);
    options.capture_output = false;
    const ExitStatus status = TRY(run(std::move(options)));
    if (remove_if_over_audio_bound(file)) {
        return make_error("say's audio reached 32 MB, far more than a piece has");
    }
    return written_audio("say", status, file, 256);
}

Result<std::string> synthesize_with_server(const std::string& text, const std::string& voice, std::size_t index,
                                           std::uint16_t port, const SynthesisRunner& run) {
    const std::string file = chunk_file(index, "wav");
    const ExitStatus status = TRY(run(audio_request_options(synthesize_request(port, "5", text, voice, file))));
    if (remove_if_over_audio_bound(file) || (status.exited_normally && status.code == kCurlFileTooLarge)) {
        return make_error(kAudioOverBoundText);
    }
    return written_audio("curl", status, file, 1024);
}

}  // namespace

std::vector<std::string> synthesize_request(std::uint16_t port, const char* connect_timeout, const std::string& text,
                                            const std::string& voice, const std::string& file) {
    const std::string body = nlohmann::ordered_json{{"text", text}, {"voice", voice}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
    // "-f": an error page is no audio, whatever its length. "--max-filesize"
    // refuses a reply announced too long; one that is not announced is held
    // by the file size limit the request runs with.
    return {"curl",
            "-sN",
            "-f",
            "--connect-timeout",
            connect_timeout,
            "--max-time",
            "30",
            "--max-filesize",
            std::to_string(kMaxPieceAudio),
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

ProcessOptions audio_request_options(std::vector<std::string> argv) {
    ProcessOptions options;
    options.argv = std::move(argv);
    options.capture_output = false;
    options.max_file_size = kMaxPieceAudio;
    return options;
}

bool remove_if_over_audio_bound(const std::string& file) {
    std::error_code error;
    if (const auto size = fs::file_size(file, error); error || size < kMaxPieceAudio) {
        return false;
    }
    fs::remove(file, error);
    return true;
}

Result<std::string> synthesize_chunk(const std::string& text, const std::string& voice, std::size_t index, float rate,
                                     const VoiceEngine& engine, const SynthesisRunner& run) {
    // Checked again before every write: the folder may have been removed and
    // something else put in its place since the reading began.
    TRY(prepare_chunk_folder());
    return engine.use_say ? synthesize_with_say(text, voice, index, rate, run)
                          : synthesize_with_server(text, voice, index, engine.piper_port, run);
}

}  // namespace lectaria
