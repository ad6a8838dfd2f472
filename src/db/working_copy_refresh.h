#pragma once

#include <filesystem>
#include <string>

#include "db/working_copy.h"

namespace lectaria {

// Replaces the working copy with the shipped file, carrying the user's tables
// over. The new copy is made whole beside the old one (copied, checked,
// migrated, user rows restored, checked again, flushed) and only then renamed
// over it, so at every moment the working copy is either the old one with all
// of its data or the new one with all of it. Writes `done_line` once replaced.
//
// The working copy stays as it is, with a "[db] " line saying why, when the
// shipped file is damaged, when another program holds the working copy open,
// or when the user rows cannot be restored. A failure to write any file (a
// full disk) replaces nothing and is returned.
Status refresh_working_copy(const WorkingFiles& files, const std::filesystem::path& shipped,
                            const std::string& done_line);

// A ".userdata" left by a start that ended early goes back into the working
// copy before anything else, and is deleted once its rows are in. When it
// cannot be restored it stays, and no refresh overwrites it.
void restore_leftover_user_data(const WorkingFiles& files);

}  // namespace lectaria
