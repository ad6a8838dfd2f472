#pragma once

#include <cstddef>
#include <string>

#include "platform/result.h"

namespace lectaria {

// HOME as text, or "/tmp"; read anew at each use.
std::string home_dir_or_tmp();

// Whether anything, even a dangling link, is at the path.
bool something_at(const std::string& path);

// The private Python environment of the voice engine and its two programs.
std::string voice_env_folder();
std::string voice_env_python();
std::string voice_env_pip();

// Where synthesized pieces are written: "/tmp/lectaria_tts_chunks" (a test
// build may be pointed elsewhere, see voice_programs.h).
std::string chunk_folder();
// "chunk_0007.aiff" and the like, inside the chunk folder.
std::string chunk_file(std::size_t index, const std::string& extension);

// Creates the chunk folder (mode 0700) when missing and checks that it is a
// real folder of this user that nobody else can write to; a clear text when
// it is not, so nothing is ever written through a planted link.
Status prepare_chunk_folder();
// Removes the chunk folder with everything in it, only when it is a real
// folder of this user; never follows a link. Errors are ignored.
void remove_chunk_folder();

}  // namespace lectaria
