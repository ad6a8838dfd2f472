#pragma once

#include <string>

#include "db/working_copy.h"

namespace lectaria {

// What reading the working copy, before anything opens it for writing (which
// would fold whatever log lies beside it into the file), says of it.
struct Judgement {
    enum class Verdict {
        // It may be used: no damage found, and a log beside it is its own.
        Sound,
        // It must be kept aside and replaced: it is no regular file or cannot be
        // read, SQLite cannot read it, its user tables fail the quick check or
        // hold a value of the wrong kind, a content or study table is no table,
        // or the log beside it is not its own.
        Damaged,
        // Whether the log beside it is its own could not be told (a read that
        // failed or ran past its time bound): the log must not be replayed into
        // the only copy of the file.
        LogUndecided,
    };
    Verdict verdict = Verdict::Sound;
    std::string why;
};

// The copy's own log is told by its identity (db/copy_identity.h): the log's
// last transaction holds the identity row, with the file's id and no fewer
// writes. A file older than its identity row is told by its rows: the file
// alone must hold none that the file read with the log lacks. Other failures
// to read it (another program holding it) are no damage; opening it reports them.
Judgement judge_working_copy(const WorkingFiles& files);

// Moves the log, its index, ".userdata" and ".backup" aside (never opened) when
// one is a folder, a FIFO, a socket, a device or a link, or cannot be read,
// each with a "[db] " line. Fails, naming the file, when one cannot be moved.
Status set_aside_files_not_to_open(const WorkingFiles& files);

}  // namespace lectaria
