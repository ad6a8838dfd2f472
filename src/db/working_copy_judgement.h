#pragma once

#include <optional>
#include <string>

#include "db/working_copy.h"

namespace lectaria {

// Decided reading only, before anything opens the working copy for writing
// (which would fold whatever log lies beside it into the file): why the working
// copy must be kept aside and replaced, or nothing when it may be used. It must
// be replaced when it is no regular file or cannot be read, when SQLite cannot
// read it, its user tables fail the quick check or hold a value of the wrong
// kind, a content table is no table, reading it runs past its time bound, or
// when the log beside it is not its own: the file alone holds rows that the
// file read with the log lacks, or the file is empty beside a log. Other
// failures to read it (another program holding it) are returned: no damage.
Result<std::optional<std::string>> judge_working_copy(const WorkingFiles& files);

// Moves the log, its index, ".userdata" and ".backup" aside (never opened) when
// one is a folder, a FIFO, a socket, a device or a link, or cannot be read,
// each with a "[db] " line. Fails, naming the file, when one cannot be moved.
Status set_aside_files_not_to_open(const WorkingFiles& files);

}  // namespace lectaria
