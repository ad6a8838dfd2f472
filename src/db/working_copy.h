#pragma once

#include <filesystem>

#include "db/connection.h"

namespace lectaria {

// The database files in the data folder.
struct WorkingFiles {
    static constexpr const char* kWorkingName = "lectaria.db";

    std::filesystem::path folder;
    std::filesystem::path working;
    std::filesystem::path wal;
    std::filesystem::path shm;
    std::filesystem::path backup;
    std::filesystem::path userdata;
    // The recovery notice the page has not yet taken.
    std::filesystem::path notice;

    explicit WorkingFiles(const std::filesystem::path& data_folder);

    // Earlier versions made the study files readable by every local user.
    void restrict_to_owner() const;
};

// The working copy with the connection settings (write-ahead log, foreign
// keys), its identity row made where it has none, every write counted on it.
Result<Connection> open_with_pragmas(const std::filesystem::path& working);
// Brings the user tables up to date; their writes count as well.
Status migrate_counting_writes(Connection& connection);
// The same, with the user tables brought up to date.
Result<Connection> open_migrated(const std::filesystem::path& working);

}  // namespace lectaria
