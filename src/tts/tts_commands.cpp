/*
 * Maps command names to the read-aloud functions through small handlers. They read any arguments
 * by name from the Invocation and take the TtsState from it too, so nothing is captured at
 * registration. Outcomes become a CommandResult in three ways: a Status goes through
 * null_or_error, a plain answer is wrapped, and some functions' results are returned as they are.
 */
#include "tts/tts_commands.h"

#include "tts/enhanced_voice_setup.h"
#include "tts/prefetch_and_voices.h"
#include "tts/reading_commands.h"

namespace lectaria {

namespace {

// A Status carries no value, so success is answered with JSON null; on failure the error is moved
// out and becomes the answer.
CommandResult null_or_error(Status status) {
    if (!status) {
        return std::move(status).error();
    }
    return nlohmann::json(nullptr);
}

}  // namespace

void register_tts_commands(CommandRegistry& registry) {
    registry.add("read_aloud", [](const Invocation& in) {
        return null_or_error(
            read_aloud(in.text("text"), in.optional_float("rate"), in.optional_text("voice"), *in.tts()));
    });
    registry.add("read_aloud_verses", [](const Invocation& in) {
        return null_or_error(read_aloud_verses(in.verses("verses"), in.optional_float("rate"),
                                               in.optional_text("voice"), *in.tts(), in.app()));
    });
    registry.add("pause_reading", [](const Invocation& in) { return null_or_error(pause_reading(*in.tts())); });
    // This handler has no failure to pass on, so it builds the null answer itself.
    registry.add("resume_reading", [](const Invocation& in) {
        resume_reading(*in.tts());
        return CommandResult(nlohmann::json(nullptr));
    });
    registry.add("skip_verse",
                 [](const Invocation& in) { return null_or_error(skip_verse(in.integer("index"), *in.tts())); });
    registry.add("stop_reading", [](const Invocation& in) { return null_or_error(stop_reading(*in.tts())); });
    registry.add("is_reading", [](const Invocation& in) { return CommandResult(is_reading(*in.tts())); });
    registry.add("prefetch_audio", [](const Invocation& in) {
        return null_or_error(prefetch_audio(in.text("text"), in.optional_text("voice"), *in.tts()));
    });
    registry.add("is_prefetch_ready", [](const Invocation&) { return CommandResult(is_prefetch_ready()); });
    // The port is read at each call, not at registration, so one set by a later server start is
    // used.
    registry.add("list_voices", [](const Invocation& in) { return list_voices(in.tts()->piper_port()); });
    registry.add("tts_status", [](const Invocation& in) { return CommandResult(tts_status(in.tts()->piper_port())); });
    registry.add("enhanced_voices_status",
                 [](const Invocation& in) { return CommandResult(enhanced_voices_status(in.tts()->piper_port())); });
    registry.add("setup_enhanced_voices",
                 [](const Invocation& in) { return setup_enhanced_voices(*in.tts(), in.app(), real_ticker_clock()); });
    registry.add("install_command_line_tools", [](const Invocation&) { return install_command_line_tools(); });
}

}  // namespace lectaria
