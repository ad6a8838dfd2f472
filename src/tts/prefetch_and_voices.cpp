/*
 * Requests speech ahead of a reading and answers questions about voices and readiness.
 * prefetch_audio hands a running curl child to TtsState without waiting for the reply;
 * is_prefetch_ready takes no state and judges by the sizes of the files on disk. Voice lists come
 * from the voice server when it is running, otherwise from a fixed table filtered by what "say"
 * reports, and both sources give entries with the same six keys.
 */
#include "tts/prefetch_and_voices.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "platform/curl_program.h"
#include "platform/diagnostics.h"
#include "platform/json_reply.h"
#include "platform/process.h"
#include "platform/unicode_text.h"
#include "tts/chunking.h"
#include "tts/synthesis.h"
#include "tts/tts_folders.h"
#include "tts/voice_server.h"

namespace lectaria {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct SystemVoice {
    const char* name;
    const char* description;
};

// Each name must be a single word, because say_voices compares it with the first word of a line.
// It also serves as the entry's voice_id.
constexpr std::array<SystemVoice, 7> SYSTEM_VOICES = {{
    {"Samantha", "American English (female)"},
    {"Alex", "American English (male)"},
    {"Daniel", "British English (male)"},
    {"Karen", "Australian English (female)"},
    {"Moira", "Irish English (female)"},
    {"Tessa", "South African English (female)"},
    {"Rishi", "Indian English (male)"},
}};

// A missing key, a value that is not a string or an element that is not an object gives the
// fallback; get<std::string>() on a number would throw.
std::string text_or(const json& element, const char* key, const char* fallback) {
    if (element.is_object()) {
        const auto found = element.find(key);
        if (found != element.end() && found->is_string()) {
            return found->get<std::string>();
        }
    }
    return fallback;
}

// An error from run_curl is passed on. A failed status, an unreadable reply or one without a
// "voices" array gives an empty list instead, with no fall back to the system voices.
Result<json> server_voices(std::uint16_t port) {
    // A server that accepts and never answers must not hold the page's call;
    // an error status is no answer.
    const auto finished = TRY(run_curl(
        {"-s", "-f", "--connect-timeout", "2", "--max-time", "5", voice_server_url(port, "/voices")}, kMaxVoiceReply));
    if (!finished.succeeded()) {
        return json::array();
    }
    auto read = parse_json_reply(finished.output);
    const json parsed = read ? read.release_value() : json::object();
    // find runs only on an object; for any other reply the test below returns before the iterator
    // is used.
    const auto voices = parsed.is_object() ? parsed.find("voices") : parsed.end();
    if (!parsed.is_object() || voices == parsed.end() || !voices->is_array()) {
        return json::array();
    }
    json entries = json::array();
    for (const json& voice : *voices) {
        entries.push_back({{"description", text_or(voice, "description", "")},
                           {"engine", "piper"},
                           {"language", text_or(voice, "language", "en")},
                           {"locale", "piper"},
                           {"name", text_or(voice, "name", "")},
                           {"voice_id", text_or(voice, "id", "")}});
    }
    return entries;
}

// If "say" cannot be started or read, the output stays empty and so does the list; the caller gets
// no error.
json say_voices() {
    ProcessOptions options;
    options.argv = {"say", "-v", "?"};
    options.separate_error = true;
    options.time_limit = std::chrono::seconds(10);
    std::string output;
    if (auto child = Process::start(options)) {
        if (auto finished = child->communicate()) {
            output = decode_lossy(finished->output);
        }
    }
    std::vector<std::string> first_words;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const auto words = split_white_space(line);
        if (!words.empty()) {
            first_words.emplace_back(words.front());
        }
    }
    json entries = json::array();
    for (const SystemVoice& voice : SYSTEM_VOICES) {
        // The whole first word must match: a line starting "Alex en_US" offers Alex, one starting
        // "Alexa" does not. Entries keep the table's order, not that of the output.
        if (std::find(first_words.begin(), first_words.end(), voice.name) != first_words.end()) {
            entries.push_back({{"description", voice.description},
                               {"engine", "say"},
                               {"language", "en"},
                               {"locale", "say"},
                               {"name", voice.name},
                               {"voice_id", voice.name}});
        }
    }
    return entries;
}

// The prefetch's own file: a reading's first piece has its own name, so a late
// prefetch answer never changes a piece a player is playing.
std::string prefetch_file() { return chunk_folder() + "/prefetch_0000.wav"; }

bool holds_audio(const std::string& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    // The error is checked first because file_size returns the largest possible value on failure,
    // which would pass as audio. Exactly 1024 bytes is still too little.
    return !error && size > 1024;
}

}  // namespace

Status prefetch_audio(const std::string& text, const std::optional<std::string>& voice, TtsState& tts) {
    // Requests share one output file, so the earlier one is ended before another starts. This
    // comes ahead of the early returns, so an empty text ends it too.
    TRY(tts.end_prefetch());
    if (text.empty() || !piper_server_running(tts.piper_port())) {
        return {};
    }
    const std::vector<std::string> pieces = split_into_chunks(text);
    if (pieces.empty()) {
        return {};
    }
    TRY(prepare_chunk_folder());
    ProcessOptions options = audio_request_options(
        synthesize_request(tts.piper_port(), "3", pieces.front(), chosen_voice(voice), prefetch_file()));
    // curl gives up by itself after the 30 s in its arguments; this longer limit is for a curl
    // that does not.
    options.time_limit = std::chrono::seconds(35);
    auto child = Process::start(options);
    if (!child) {
        return make_error("Prefetch failed: " + child.error().text);
    }
    return tts.keep_prefetch(std::move(*child));
}

bool is_prefetch_ready() {
    // Held to the bound while it was written: at the bound it is no piece's audio.
    if (remove_if_over_audio_bound(prefetch_file())) {
        write_diagnostic(std::string("[tts] Prefetched audio skipped: ") + kAudioOverBoundText + ".");
    }
    return holds_audio(prefetch_file()) || holds_audio(chunk_file(0, "wav"));
}

Result<json> list_voices(std::uint16_t piper_port) {
    if (piper_server_running(piper_port)) {
        return server_voices(piper_port);
    }
    return say_voices();
}

json tts_status(std::uint16_t piper_port) {
    const bool venv = voice_env_python().has_value();
    const bool running = piper_server_running(piper_port);
    // A running server is "ready" even when no voice environment is found. Without a server,
    // "starting" means the environment exists and "bootstrapping" that it does not.
    return {{"server_running", running},
            {"status", running ? "ready" : (venv ? "starting" : "bootstrapping")},
            {"venv_ready", venv}};
}

}  // namespace lectaria
