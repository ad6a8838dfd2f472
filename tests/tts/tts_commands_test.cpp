/*
 * Calls the read-aloud commands by name with JSON arguments, as the user interface would, and
 * compares their answers and error texts. The first test builds the state, the registry and the
 * dispatch context by hand and sends all its calls through one helper. The second starts the
 * developer tool as a separate process and talks to it over its standard input and output, to see
 * which voice programs it finds.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "main/command_registration.h"
#include "support/fixture_database.h"
#include "tts/tts_state.h"
#include "tts_sandbox.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(TtsCommands, AreRegisteredAndDecodeTheirArguments) {
    testing::TtsSandbox sandbox;
    StateRegistry states;
    // The shared state is registered before any dispatch, so that the commands work on this one
    // object.
    states.manage(std::make_shared<TtsState>());
    const CommandRegistry registry = build_command_registry();
    const DispatchContext context{states, ShellHandle(std::make_shared<testing::RecordingSink>())};
    // An unregistered name is recorded as a failure and turned into an error result, so callers
    // never dereference an empty answer.
    const auto call = [&](std::string_view name, const json& arguments) {
        const auto answer = registry.dispatch_command(context, {name, {&arguments}});
        EXPECT_TRUE(answer) << name;
        return answer ? *answer : CommandResult(make_error("not registered"));
    };
    // The rows run in order on one state and none starts playback: blank text, an empty verse list
    // and a skip with nothing playing all answer null. A null rate counts as not given, and an
    // unknown argument is ignored.
    const struct {
        const char* name;
        json arguments;
        json value;
    } answered[] = {
        {"read_aloud", {{"text", "   "}}, nullptr},
        {"read_aloud_verses", {{"verses", json::array()}, {"rate", nullptr}}, nullptr},
        {"pause_reading", json::object(), nullptr},
        {"resume_reading", json::object(), nullptr},
        {"skip_verse", {{"index", 99}}, nullptr},
        {"stop_reading", json::object(), nullptr},
        {"is_reading", json::object(), {{"paused", false}, {"playing", false}}},
        {"prefetch_audio", {{"text", ""}}, nullptr},
        {"is_prefetch_ready", {{"ignored", 1}}, false},
        {"list_voices", json::object(), json::array()},
        {"tts_status", json::object(), {{"server_running", false}, {"status", "bootstrapping"}, {"venv_ready", false}}},
        {"enhanced_voices_status",
         json::object(),
         {{"active_engine", "say"}, {"clt_installed", true}, {"server_running", false}, {"venv_ready", false}}},
        {"install_command_line_tools", json::object(), {{"status", "already_installed"}}},
    };
    for (const auto& c : answered) {
        const auto answer = call(c.name, c.arguments);
        ASSERT_TRUE(answer) << c.name << ": " << answer.error().text;
        EXPECT_EQ(answer->json(), c.value) << c.name;
    }
    // Makes the fake report missing tools from here on; it comes after the table because rows
    // there expect them to be installed.
    sandbox.control("xcode-select.exit", "1");
    const auto setup = call("setup_enhanced_voices", json::object());
    ASSERT_FALSE(setup);
    EXPECT_EQ(setup.error().text,
              "Enhanced voices need Apple's Command Line Tools. Install them first, then try again.");

    // A wrong type and, below, a missing argument both give an error that names the argument in
    // backquotes.
    const auto skip = call("skip_verse", {{"index", "two"}});
    ASSERT_FALSE(skip);
    EXPECT_NE(skip.error().text.find("`index`"), std::string::npos);
    const auto verses = call("read_aloud_verses", {{"rate", 175}});
    ASSERT_FALSE(verses);
    EXPECT_NE(verses.error().text.find("`verses`"), std::string::npos);
}

// The developer tool finds the voice programs as the program does.
TEST(TtsCommands, TheIpcToolPutsTheVoiceProgramsFirstOnItsPath) {
    testing::TtsSandbox sandbox;
    testing::TempFolder folder;
    fs::create_directories(folder / "res" / "data");
    testing::make_content_database(folder / "res" / "data" / "lectaria.db");
    // The sandbox's own "say" is on PATH too and lists no voices, so a single "Moira" can only
    // come from this folder.
    const fs::path voices = folder / "voices";
    testing::write_file(voices / "say", "#!/bin/sh\necho 'Moira   en_IE  # from the private folder'\n");
    fs::permissions(voices / "say", fs::perms::owner_all);
    // The child gets its own resource and data folders, so it touches no real user data.
    auto child = Process::start({.argv = {LECTARIA_IPC_TOOL},
                                 .environment = {{"LECTARIA_RESOURCE_DIR", (folder / "res").string()},
                                                 {"XDG_DATA_HOME", (folder / "xdg").string()},
                                                 {"LECTARIA_TEST_VOICE_PROGRAMS", voices.string()}},
                                 .pipe_stdin = true});
    ASSERT_TRUE(child);
    (void)child->write_stdin("{\"cmd\": \"list_voices\"}\n");
    // End of input tells the tool that no more commands follow; the loop below reads until its
    // output ends.
    child->close_stdin();
    std::optional<json> answer;
    while (auto line = child->read_line()) {
        // Other output lines are skipped, and the last JSON line is the one kept.
        if (line->front() == '{') {
            answer = json::parse(*line);
        }
    }
    // Waiting comes after the output is read to its end, so the tool cannot block on a full pipe.
    EXPECT_EQ(child->wait().code, 0);
    ASSERT_TRUE(answer);
    ASSERT_TRUE(answer->contains("ok")) << answer->dump();
    ASSERT_EQ((*answer)["ok"].size(), 1U);
    EXPECT_EQ((*answer)["ok"][0]["name"], "Moira");
}

}  // namespace
}  // namespace lectaria
