#pragma once

#include <optional>
#include <string>

namespace lectaria {

// Our own "say", "afplay" and "xcode-select" live in a private folder: beside
// the build, or under the install prefix's libexec folder. Puts that folder
// first on this process's PATH, so every program it starts finds them by name.
// Call at start, before any thread runs.
void put_voice_programs_first_on_path();

// The private folder in use, when one exists.
std::optional<std::string> voice_programs_folder();

// Test builds only: LECTARIA_TEST_VOICE_PROGRAMS names a folder of fakes that
// takes the private folder's place, LECTARIA_TEST_CHUNK_DIR moves the chunk
// folder, so tests never meet another run's players or files;
// LECTARIA_TEST_SERVER_SCRIPT adds a place for the voice server script.
bool reads_test_settings();
std::optional<std::string> test_chunk_folder();
std::optional<std::string> test_server_script();

}  // namespace lectaria
