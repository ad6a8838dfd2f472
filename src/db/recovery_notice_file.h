#pragma once

#include <filesystem>
#include <optional>

#include "db/study_data_recovery.h"
#include "platform/result.h"

namespace lectaria {

// The recovery notice waits on disk until the page has taken it, so that a
// start that is killed or closed first still leaves it for the next.
Status save_recovery_notice(const std::filesystem::path& file, const StudyDataRecovery& recovery);
// The notice a start left, or nothing (none, or a file that is no notice).
std::optional<StudyDataRecovery> load_recovery_notice(const std::filesystem::path& file);

}  // namespace lectaria
