#include "tts/voice_programs.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/diagnostics.h"
#include "platform/executable_path.h"
#include "platform/path_trust.h"
#include "platform/search_path.h"
#include "platform/unicode_text.h"

namespace lectaria {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> test_setting(const char* name) {
#ifdef LECTARIA_TEST_BUILD
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
        return std::string(value);
    }
#else
    (void)name;
#endif
    return std::nullopt;
}

bool is_folder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

}  // namespace

bool reads_test_settings() {
#ifdef LECTARIA_TEST_BUILD
    return true;
#else
    return false;
#endif
}

std::optional<std::string> test_chunk_folder() { return test_setting("LECTARIA_TEST_CHUNK_DIR"); }

std::optional<std::string> test_server_script() { return test_setting("LECTARIA_TEST_SERVER_SCRIPT"); }

std::optional<std::string> voice_programs_folder() {
    if (auto fakes = test_setting("LECTARIA_TEST_VOICE_PROGRAMS")) {
        return fakes;
    }
    const auto executable = executable_path();
    if (!executable) {
        return std::nullopt;
    }
    // Under the install prefix's libexec folder, or beside the program in its
    // build tree: never a path of the machine that built it. Programs found
    // there run first, so only a folder no other account could have placed or
    // filled serves (a copy unpacked under /tmp, say, is passed over).
    const fs::path folder = fs::path(*executable).parent_path();
    for (const fs::path& programs : {folder / LECTARIA_VOICE_PROGRAMS_FROM_BINDIR, folder / "voice-programs"}) {
        if (!is_folder(programs)) {
            continue;
        }
        if (auto closed = closed_to_other_accounts(programs.string()); !closed) {
            write_diagnostic("[tts] Not using the voice programs in " + decode_lossy(programs.string()) + ": " +
                             decode_lossy(closed.error().text) + ".");
            continue;
        }
        return programs.lexically_normal().string();
    }
    return std::nullopt;
}

void put_voice_programs_first_on_path() {
    const auto folder = voice_programs_folder();
    if (!folder) {
        return;
    }
    put_first_on_path(*folder);
}

}  // namespace lectaria
