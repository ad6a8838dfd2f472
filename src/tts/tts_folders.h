#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/result.h"

namespace lectaria {

// HOME when it names a folder of this user that nobody else can write to (nor
// any folder above it); read anew at each use. Without it there are no enhanced
// voices: nothing is ever run from a folder another user could have planted.
std::optional<std::string> usable_home();

// Whether anything, even a dangling link, is at the path.
bool something_at(const std::string& path);

// The private Python environment of the voice engine under the usable home.
std::optional<std::string> voice_env_folder();
// A program of the environment's "bin" folder, only when every folder from the
// home down belongs to this user and is closed to others, and the program (or
// what its link names) belongs to this user or root and is closed to others.
std::optional<std::string> trusted_voice_env_program(const std::string& name);
std::optional<std::string> voice_env_python();

// The chunk folder every release before per-user folders shared.
inline constexpr const char* kSharedChunkFolder = "/tmp/lectaria_tts_chunks";

// Where synthesized pieces are written, one folder per user:
// "$XDG_RUNTIME_DIR/lectaria_tts_chunks" when that folder is this user's and
// private, else "lectaria_tts_chunks" inside a folder of this run made by
// mkdtemp as "/tmp/lectaria_tts_chunks-<uid>-XXXXXX" (a test build may be
// pointed elsewhere, see voice_programs.h).
std::string chunk_folder();
// What the chunk folders of this and earlier runs start with, for finding
// their stray players.
std::string stray_player_folder();
// At the program's end: the chunk folder, and the run's own folder in /tmp
// when it has one.
void remove_private_temp_folder();
// At start: removes this user's run folders in /tmp ("lectaria_tts_chunks-<uid>-"
// and six characters, mode 0700) of runs that have ended, audio and all; a
// folder a live run holds is kept.
void remove_finished_runs_folders();
// "chunk_0007.aiff" and the like, inside the chunk folder.
std::string chunk_file(std::size_t index, const std::string& extension);

// Creates the chunk folder (mode 0700) when missing and checks that it is a
// real folder of this user that nobody else can write to; a clear text when
// it is not, so nothing is ever written through a planted link.
Status prepare_chunk_folder();
// Removes the chunk folder with everything in it, only when it is a real
// folder of this user; never follows a link. Errors are ignored.
void remove_chunk_folder();
// Removes the shared folder of earlier releases, only when it is this user's own.
void remove_shared_chunk_folder();

}  // namespace lectaria
