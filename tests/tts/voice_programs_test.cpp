// Our own "say", "afplay" and "xcode-select" on the real espeak-ng and sox,
// and the voice server script on a stand-in of the voice package.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/process.h"
#include "support/temp_folder.h"
#include "tts_sandbox.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;
using testing::eventually;

// The build must define LECTARIA_SOURCE_DIR as the path of the source tree. kPrograms is built
// from kSource, and constants in one file are initialised in the order they stand, so kSource has
// to stay first.
const fs::path kSource = LECTARIA_SOURCE_DIR;
const fs::path kPrograms = kSource / "tools/voice-programs";

// Waits for the program and returns its output and status. A program that cannot be run at all
// fails the test here and gives back an empty result, so callers need no check of their own.
// EXPECT is used because gtest's ASSERT macros return nothing and cannot stand in a function with
// a return value.
ProcessOutput run(std::vector<std::string> argv) {
    auto result = run_process({.argv = std::move(argv)});
    EXPECT_TRUE(result);
    return result ? *result : ProcessOutput{};
}

// The result is always exactly the asked length: a short or missing file leaves zero bytes at the
// end. Callers can therefore cut pieces out of it without a range check, and the comparison fails
// instead of throwing.
std::string head_of(const fs::path& file, std::size_t bytes) {
    std::ifstream in(file, std::ios::binary);
    std::string head(bytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(bytes));
    return head;
}

TEST(TtsVoicePrograms, SayWritesAnAiffFileForAVerse) {
    testing::TempFolder folder;
    const struct {
        std::vector<std::string> options;
        std::string text;
    } cases[] = {
        {{"-r", "175"}, "And it came to pass that I, Nephi, did go forth."},
        {{"-r", "500", "-v", "Daniel"}, "Behold, I say unto you."},
        // Text that looks like options stays text after "--".
        {{"-r", "50", "-v", "Samantha"}, "-v Fred -o /nowhere"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a file of its own, so audio left by an earlier case cannot satisfy the
        // checks of a later one.
        const fs::path file = folder / ("verse" + std::to_string(n++) + ".aiff");
        std::vector<std::string> argv = {(kPrograms / "say").string()};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.insert(argv.end(), {"-o", file.string(), "--", c.text});
        const auto said = run(argv);
        EXPECT_TRUE(said.status.success()) << said.output;
        // This has to stop the test, because file_size throws when the file is missing.
        ASSERT_TRUE(fs::exists(file)) << c.text;
        EXPECT_GT(fs::file_size(file), 256U) << c.text;
        // An AIFF file opens with "FORM", then four bytes of size, then its type. The size differs
        // from verse to verse, so only bytes 0 to 3 and 8 to 11 are compared. The compressed
        // variant has "AIFC" in the second place and would fail.
        const std::string head = head_of(file, 12);
        EXPECT_EQ(head.substr(0, 4), "FORM");
        EXPECT_EQ(head.substr(8, 4), "AIFF");
        // The third case's text contains "-o /nowhere". If it were read as options, the audio
        // could be sent to that path.
        EXPECT_FALSE(fs::exists("/nowhere"));
    }
    // "Fred" is not one of the seven voices. An unknown name must be an error, not a silent change
    // to another voice.
    const auto unknown =
        run({(kPrograms / "say").string(), "-v", "Fred", "-o", (folder / "x.aiff").string(), "--", "Hi."});
    EXPECT_FALSE(unknown.status.success());
}

TEST(TtsVoicePrograms, SayListsTheSevenSystemVoices) {
    const auto listed = run({(kPrograms / "say").string(), "-v", "?"});
    ASSERT_TRUE(listed.status.success());
    std::vector<std::string> names;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) {
        // The name is the part before the first space. For a line without one, find gives npos and
        // substr keeps the whole line. The comparison below is on the full list, so order counts,
        // and a stray empty line would fail it.
        names.push_back(line.substr(0, line.find(' ')));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Samantha", "Alex", "Daniel", "Karen", "Moira", "Tessa", "Rishi"}));
    // Goes through the names as listed, so what "-v ?" prints is proved to be what "-v" accepts.
    for (const std::string& name : names) {
        testing::TempFolder folder;
        const auto said =
            run({(kPrograms / "say").string(), "-v", name, "-o", (folder / "v.aiff").string(), "--", "Amen."});
        EXPECT_TRUE(said.status.success()) << name << said.output;
    }
}

TEST(TtsVoicePrograms, AfplayPlaysAtASpeedAndEnds) {
    testing::TempFolder folder;
    const fs::path file = folder / "chunk_0000.aiff";
    ASSERT_TRUE(run({(kPrograms / "say").string(), "-o", file.string(), "--", "A short verse."}).status.success());
    const auto played = run({(kPrograms / "afplay").string(), "-r", "1.5", file.string()});
    EXPECT_TRUE(played.status.success()) << played.output;
    EXPECT_TRUE(run({(kPrograms / "afplay").string(), "-r", "0.29", file.string()}).status.success());
    // A speed but no file to play must be an error.
    EXPECT_FALSE(run({(kPrograms / "afplay").string(), "-r", "1.00"}).status.success());
}

// The clean-up ends players with "pkill -f 'afplay.*<folder>'": the player is
// one process whose command line holds both, so killing it ends the sound.
TEST(TtsVoicePrograms, AfplayIsOneProcessTheCleanUpPatternFinds) {
    testing::TempFolder folder;
    const fs::path fifo = folder / "chunk_0000.aiff";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // no writer: the player waits on it
    auto player = Process::start(
        {.argv = {(kPrograms / "afplay").string(), "-r", "1.00", fifo.string()}, .capture_output = false});
    ASSERT_TRUE(player);
    const std::string cmdline = "/proc/" + std::to_string(player->pid()) + "/cmdline";
    // The player is started by its full path, while the check wants a command line that begins
    // with the bare name. It is polled because the command line can still be changing just after
    // the start.
    ASSERT_TRUE(eventually([&] {
        std::ifstream in(cmdline, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Arguments in /proc cmdline end in a zero byte. The length 7 takes in the six letters of
        // "afplay" and that byte, so the first argument must be the bare name, not a longer word.
        // Without the length the string would stop before the zero.
        return text.rfind(std::string("afplay\0", 7), 0) == 0 && text.find(fifo.string()) != std::string::npos;
    }));
    // Comparing the whole list proves there is just this one process: a wrapper shell still
    // holding the path on its command line would show up as a second pid.
    EXPECT_EQ(testing::processes_matching("afplay.*" + folder.path().string()), std::vector<int>{player->pid()});
    const auto killed = run({"pkill", "-9", "-f", "afplay.*" + folder.path().string()});
    EXPECT_TRUE(killed.status.success());
    // Signal 9 on the very process the test started shows that pkill hit it directly, and wait
    // also collects the dead child.
    EXPECT_EQ(player->wait().signal, 9);
}

// The seven system voices sound different from each other, and a higher rate
// never speaks slower (espeak-ng's own range has a floor and a jump).
TEST(TtsVoicePrograms, EveryVoiceSoundsItsOwnAndRatesKeepTheirOrder) {
    testing::TempFolder folder;
    // Voice and rate make up the file name, so two calls that are being compared never share a
    // file. Asking for the same pair again writes to the same path.
    const auto say = [&](const std::string& voice, int rate) {
        const fs::path file = folder / (voice + "-" + std::to_string(rate) + ".aiff");
        const auto said = run({(kPrograms / "say").string(), "-v", voice, "-r", std::to_string(rate), "-o",
                               file.string(), "--", "And it came to pass that I did go forth."});
        EXPECT_TRUE(said.status.success()) << voice << said.output;
        return file;
    };
    // Keyed by the audio bytes, with text and rate held equal. When two voices give the same
    // bytes, emplace keeps the first entry, and the message can name both voices.
    std::map<std::string, std::string> voice_of_audio;
    for (const char* voice : {"Samantha", "Alex", "Daniel", "Karen", "Moira", "Tessa", "Rishi"}) {
        const auto [taken, fresh] = voice_of_audio.emplace(testing::read_file(say(voice, 175)), voice);
        EXPECT_TRUE(fresh) << voice << " sounds exactly like " << taken->second;
    }
    // Each rate speaks faster than the one before it (or, between neighbours, as fast).
    const struct {
        int slower;
        int faster;
        bool strictly;
    } rates[] = {{50, 80, true},    {80, 175, true},   {175, 300, true}, {300, 449, true},
                 {449, 450, false}, {450, 500, false}, {50, 500, true},  {500, 900, false}};
    for (const auto& r : rates) {
        // File size stands for speaking time: voice and text are the same and the samples are
        // uncompressed, so faster speech means fewer bytes. From 50 to 80 the file must shrink;
        // from 449 to 450 it may stay equal but must not grow.
        const auto slower = fs::file_size(say("Alex", r.slower));
        const auto faster = fs::file_size(say("Alex", r.faster));
        if (r.strictly) {
            EXPECT_GT(slower, faster) << r.slower << " against " << r.faster;
        } else {
            EXPECT_GE(slower, faster) << r.slower << " against " << r.faster;
        }
    }
}

// "--install" asks the desktop's package installer (PackageKit on the session
// bus) for the packages; without one it fails, naming the packages to install.
TEST(TtsVoicePrograms, XcodeSelectAsksThePackageInstallerOrNamesThePackages) {
    const auto present = run({(kPrograms / "xcode-select").string(), "-p"});
    EXPECT_TRUE(present.status.success()) << present.output;

    testing::TempFolder folder;
    // A stand-in for gdbus: a session bus where PackageKit is there or not.
    testing::write_file(folder / "gdbus", "#!/bin/sh\necho \"$*\" >> '" + (folder / "gdbus.log").string() +
                                              "'\ncase \"$*\" in\n"
                                              "  *NameHasOwner*) [ -e '" +
                                              (folder / "packagekit").string() +
                                              "' ] && echo '(true,)' || echo '(false,)' ;;\n"
                                              "  *ListActivatableNames*) echo \"(['org.freedesktop.DBus'],)\" ;;\n"
                                              "esac\n");
    fs::permissions(folder / "gdbus", fs::perms::owner_all);
    // The folder goes first so that its gdbus is found before a real one. The rest of PATH stays
    // for the other tools the script needs.
    const std::string path = folder.path().string() + ":" + std::getenv("PATH");
    const auto install = [&] {
        auto result = run_process(
            {.argv = {(kPrograms / "xcode-select").string(), "--install"}, .environment = {{"PATH", path}}});
        EXPECT_TRUE(result);
        return result ? *result : ProcessOutput{};
    };
    const auto refused = install();
    EXPECT_FALSE(refused.status.success());
    EXPECT_NE(refused.output.find("python3 python3-venv python3-pip"), std::string::npos) << refused.output;

    testing::write_file(folder / "packagekit", "");
    EXPECT_TRUE(install().status.success());
    EXPECT_TRUE(eventually([&] {
        return testing::read_file(folder / "gdbus.log")
                   .find(
                       "Modify2.InstallPackageNames ['python3', "
                       "'python3-venv', 'python3-pip']") != std::string::npos;
    }));
}

TEST(TtsVoiceServerScript, AnswersHealthVoicesAndSynthesis) {
    testing::TempFolder folder;
    const fs::path models = folder / "models";
    testing::write_file(models / "en_US-lessac-high.onnx", "model");
    testing::write_file(models / "en_US-lessac-high.onnx.json", R"({"language": {"code": "en_US"}})");
    // A model without its .json beside it must be left out of the voice list checked below.
    testing::write_file(models / "broken.onnx", "no config beside it");
    const std::uint16_t port = [] {
        testing::TtsSandbox probe;  // any port where nothing listens
        return probe.closed_port();
    }();
    // PYTHONPATH makes the script import the stub package, which is why a model file holding one
    // word will do. HOME points into the temporary folder to keep the user's own home out of the
    // test.
    auto server = Process::start(
        {.argv = {testing::TtsSandbox::real_python(), (kSource / "services/piper-tts/server.py").string()},
         .environment = {{"TTS_PORT", std::to_string(port)},
                         {"MODEL_DIR", models.string()},
                         {"HOME", folder.path().string()},
                         {"PYTHONPATH", (kSource / "tests/tts/stub_piper").string()}},
         .capture_output = false});
    ASSERT_TRUE(server);
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    // With "-f" curl fails on an HTTP error as well as on a refused connection, so this waits
    // until the server really answers.
    ASSERT_TRUE(eventually([&] { return run({"curl", "-sf", base + "/health"}).status.success(); }));

    const auto health = nlohmann::json::parse(run({"curl", "-sf", base + "/health"}).output);
    EXPECT_EQ(health["engine"], "piper");
    const auto voices = nlohmann::json::parse(run({"curl", "-sf", base + "/voices"}).output);
    // The whole answer is compared, so an extra voice fails too. From "en_US-lessac-high" come the
    // language "en", the name "Lessac" and the description "en-US, high quality".
    EXPECT_EQ(voices, (nlohmann::json{{"voices",
                                       {{{"description", "en-US, high quality"},
                                         {"id", "en_US-lessac-high"},
                                         {"language", "en"},
                                         {"name", "Lessac"}}}}}));

    const fs::path audio = folder / "out.wav";
    const auto synthesized =
        run({"curl", "-sf", "-X", "POST", base + "/synthesize", "-H", "Content-Type: application/json", "-d",
             R"({"text":"And it came to pass.","voice":"en_US-lessac-high"})", "-o", audio.string()});
    EXPECT_TRUE(synthesized.status.success());
    EXPECT_GT(fs::file_size(audio), 1024U);
    EXPECT_EQ(head_of(audio, 4), "RIFF");
    // A voice it does not have (and cannot fetch) is read with the default voice.
    EXPECT_TRUE(
        run({"curl", "-sf", "-X", "POST", base + "/synthesize", "-d", R"({"text":"Hi.","voice":"xx_XX-none-low"})"})
            .status.success());
    // Kill comes first: the server runs until it is stopped, so waiting on it alone would hang the
    // test.
    server->kill();
    server->wait();
}

}  // namespace
}  // namespace lectaria
