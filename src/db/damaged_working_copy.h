#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "db/study_data_recovery.h"
#include "db/working_copy.h"

namespace lectaria {

// A working copy that SQLite cannot read, or whose user tables fail the quick
// check, is kept aside under a name of its own (never deleted) and replaced by
// the shipped file, into which the user's rows go from the best source there
// is: what can still be read of the damaged copy, else ".userdata", else
// ".backup". Nothing when the working copy is sound, missing, or there is no
// shipped file to start from.
//
// The new copy is made whole in a temporary file and renamed over the working
// copy only after the damaged file has its second name, so a start that ends
// at any moment leaves either the damaged copy in place, to be recovered
// again, or the recovered one.
Result<std::optional<StudyDataRecovery>> recover_damaged_working_copy(const WorkingFiles& files,
                                                                      const std::optional<std::string>& shipped);

}  // namespace lectaria
