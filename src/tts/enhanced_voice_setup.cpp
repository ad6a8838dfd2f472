/*
 * Installs a speech engine into a Python virtual environment and reports on its state.
 * setup_enhanced_voices checks what is needed and hands run_enhanced_voice_setup to TtsState; that
 * function creates the environment, runs pip and sends progress events, with a ticker thread
 * estimating progress while pip works. What venv_has_piper finds on disk decides whether there is
 * anything to install, so a failed install removes the folder.
 */
#include "tts/enhanced_voice_setup.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>
#include <thread>

#include "platform/diagnostics.h"
#include "platform/process.h"
#include "platform/thread_start.h"
#include "platform/unicode_text.h"
#include "tts/quiet_run.h"
#include "tts/tts_folders.h"
#include "tts/voice_server.h"

namespace lectaria {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kInstallingText = "Downloading voice engine \u2014 this may take a minute...";
constexpr const char* kNoHomeText =
    "Enhanced voices need a home folder of your own (HOME is not set, or other users can write to it). Read Aloud "
    "uses the system voice.";
constexpr const char* kInstallFailedText = "Voice engine install failed. Check your internet connection.";

void send_progress(const ShellHandle& shell, const char* stage, const std::string& message, std::uint32_t percent) {
    shell.emit("tts-setup-progress", {{"message", message}, {"percent", percent}, {"stage", stage}});
}

// The error_code overload keeps a failed removal from throwing; callers go on either way.
void remove_voice_env(const std::string& environment) {
    std::error_code ignored;
    fs::remove_all(environment, ignored);
}

}  // namespace

bool command_line_tools_present() { return ran_to_success({"xcode-select", "-p"}, 10s); }

std::uint32_t ticker_percent(double seconds) {
    // Runs from 15 at the start to 85 at 45 seconds: after 9 seconds it is 15 + 14 = 29. The rest
    // up to 100 is left for the "complete" event.
    const double percent = 15.0 + 70.0 * seconds / 45.0;
    // Written as a negation so that NaN lands here too; converting NaN or a negative number to an
    // unsigned integer is undefined.
    if (!(percent > 0.0)) {
        return 0;
    }
    if (percent >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(percent);
}

TickerClock real_ticker_clock() {
    return {[](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
            std::chrono::steady_clock::now};
}

void run_setup_progress_ticker(const ShellHandle& shell, const TickerClock& clock) {
    const auto started = clock.now();
    for (;;) {
        // Pauses before the first event, since the caller has already sent 15 percent; a tick at 3
        // seconds gives 19.67, sent as 19.
        clock.pause(3s);
        const double seconds = std::chrono::duration<double>(clock.now() - started).count();
        // Time alone ends the ticker, not the end of pip: a longer install leaves the bar where
        // the last tick put it.
        if (seconds > 45.0) {
            return;
        }
        send_progress(shell, "installing", kInstallingText, ticker_percent(seconds));
    }
}

Status run_enhanced_voice_setup(const ShellHandle& shell, const TickerClock& clock) {
    const auto home = usable_home();
    if (!home) {
        return make_error(kNoHomeText);
    }
    const std::string environment = *voice_env_folder();
    std::error_code ignored;
    // An interpreter without piper points to an install that did not finish. The folder is removed
    // so that venv starts afresh and does not build on the remains.
    if (something_at(environment + "/bin/python")) {
        if (venv_has_piper()) {
            return {};
        }
        write_diagnostic("[tts] Existing venv missing piper, recreating...");
        remove_voice_env(environment);
    }
    write_diagnostic("[tts] First launch: setting up voice engine...");
    send_progress(shell, "creating-venv", "Setting up voice engine...", 5);
    // Private: the environment's programs are run only from folders closed to others.
    mkdir((*home + "/.lectaria").c_str(), 0700);

    ProcessOptions venv;
    venv.argv = {"python3", "-m", "venv", environment};
    venv.separate_error = true;
    venv.time_limit = 2min;
    auto creation = Process::start(venv);
    if (!creation) {
        return make_error("python3 not found: " + creation.error().text + ". Install Xcode Command Line Tools.");
    }
    const auto created = creation->communicate();
    // Covers both a run that could not be completed, which has its own error text, and a python3
    // that exited with failure, whose standard error is quoted.
    if (!created || !created->status.success()) {
        // Decoded leniently because the text goes into a JSON event, and the JSON library throws
        // when it serialises invalid UTF-8.
        const std::string message =
            "Failed to create venv: " + (created ? decode_lossy(created->error) : created.error().text);
        send_progress(shell, "error", message, 0);
        return make_error(message);
    }

    // Closed to others whatever the umask, or its programs would never be run.
    chmod(environment.c_str(), 0700);
    chmod((environment + "/bin").c_str(), 0700);
    // The same 15 as ticker_percent(0), so the bar does not jump when the ticker takes over.
    send_progress(shell, "installing", kInstallingText, 15);
    // Binary wheels only: no package's build script runs on the user's machine.
    ProcessOptions pip;
    // Looked up after the folder modes are set, since an environment open to other users yields no
    // program here.
    const auto pip_program = trusted_voice_env_program("pip");
    if (!pip_program) {
        return make_error("pip install failed to start: the voice environment at " + environment +
                          " is not closed to other users.");
    }
    pip.argv = {*pip_program, "install", "--only-binary=:all:", "--progress-bar", "off", "piper-tts", "onnxruntime"};
    pip.separate_error = true;
    pip.time_limit = 15min;
    auto installer = Process::start(pip);
    if (!installer) {
        return make_error("pip install failed to start: " + installer.error().text);
    }
    // Captures copies of shell and clock because the thread may be detached below and outlive this
    // call.
    std::thread ticker = start_thread([shell, clock] { run_setup_progress_ticker(shell, clock); });
    const auto installed = installer->communicate();
    if (!installed) {
        // Destroying a thread that is still joinable would terminate the program. Detaching lets
        // the failure be returned without waiting for the ticker's time to run out.
        ticker.detach();
        return make_error("pip install failed: " + installed.error().text);
    }
    // Waits for the ticker to finish, so no "installing" event can follow "complete" or "error".
    // Even a pip that ends after 10 seconds is reported once the ticker has passed its 45.
    ticker.join();
    if (!installed->status.success()) {
        // pip's own output goes to the diagnostics, while the page gets a short fixed text.
        const std::string error_output = decode_lossy(installed->error);
        remove_voice_env(environment);
        write_diagnostic("[tts] pip install stderr: " + error_output);
        send_progress(shell, "error", kInstallFailedText, 0);
        return make_error(kInstallFailedText);
    }
    send_progress(shell, "complete", "Voice engine ready!", 100);
    write_diagnostic("[tts] Voice engine setup complete.");
    return {};
}

Result<nlohmann::json> setup_enhanced_voices(TtsState& tts, const ShellHandle& shell, const TickerClock& clock) {
    const nlohmann::json setting_up = {{"status", "setting_up"}};
    // A second set-up must never work on the environment folder beside the first.
    if (tts.setup_running()) {
        return setting_up;
    }
    // Checked here as well as on the set-up thread, so the caller gets this error directly and not
    // just a failed set-up later.
    if (!usable_home()) {
        return make_error(kNoHomeText);
    }
    if (venv_has_piper()) {
        // The environment can be ready while its server is down; then starting the server is the
        // whole job and no progress events are sent.
        if (!piper_server_running(tts.piper_port())) {
            tts.start_server();
        }
        return nlohmann::json{{"status", "already_ready"}};
    }
    if (!command_line_tools_present()) {
        return make_error("Enhanced voices need Apple's Command Line Tools. Install them first, then try again.");
    }
    // The work outlives this call, so the lambda owns its copies. The caller gets "setting_up" at
    // once and follows the rest through the progress events; a failure text also goes to the
    // diagnostics.
    tts.start_setup([shell, clock] {
        const Status outcome = run_enhanced_voice_setup(shell, clock);
        if (!outcome) {
            write_diagnostic("[tts] enhanced-voices setup failed: " + outcome.error().text);
        }
        return outcome.ok();
    });
    return setting_up;
}

// The active engine follows from the server answering, not from what is installed: a ready
// environment with a stopped server still reports "say".
nlohmann::json enhanced_voices_status(std::uint16_t piper_port) {
    const bool tools = command_line_tools_present();
    const bool venv = venv_has_piper();
    const bool running = piper_server_running(piper_port);
    const bool answering = piper_server_running(piper_port);
    return {{"active_engine", answering ? "piper" : "say"},
            {"clt_installed", tools},
            {"server_running", running},
            {"venv_ready", venv}};
}

// Success means that the installer was opened, not that the tools are present;
// command_line_tools_present has to be asked again afterwards.
Result<nlohmann::json> install_command_line_tools() {
    if (command_line_tools_present()) {
        return nlohmann::json{{"status", "already_installed"}};
    }
    // The installer says on its standard error why it could not open (no
    // desktop package installer: which packages to install by hand).
    ProcessOptions options;
    options.argv = {"xcode-select", "--install"};
    options.separate_error = true;
    options.time_limit = 60s;
    auto child = Process::start(options);
    if (!child) {
        return make_error("Could not open the installer: " + child.error().text);
    }
    const auto finished = child->communicate();
    if (!finished) {
        return make_error("Could not open the installer: " + finished.error().text);
    }
    // The tool's message is trimmed because command output usually ends in a line break, which
    // would end up in the error text.
    if (!finished->status.success()) {
        return make_error("Could not open the installer: " +
                          std::string(trim_white_space(decode_lossy(finished->error))));
    }
    return nlohmann::json{{"status", "installer_opened"}};
}

}  // namespace lectaria
