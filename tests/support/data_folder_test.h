#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "support/ipc_tool.h"
#include "support/temp_folder.h"

namespace lectaria::testing {

// A test of starts on folders of its own: the data folder under <folder>/xdg
// (XDG_DATA_HOME), the shipped database under <folder>/res
// (LECTARIA_RESOURCE_DIR), what a start writes to stderr in <folder>/stderr.txt.
class DataFolderTest : public ::testing::Test {
public:
    std::filesystem::path data() const { return folder / "xdg" / "org.lectaria.Lectaria"; }
    std::filesystem::path working() const { return data() / "lectaria.db"; }
    std::filesystem::path wal() const { return data() / "lectaria.db-wal"; }
    std::filesystem::path shm() const { return data() / "lectaria.db-shm"; }
    std::filesystem::path backup() const { return data() / "lectaria.db.backup"; }
    std::filesystem::path userdata() const { return data() / "lectaria.db.userdata"; }
    std::filesystem::path shipped() const { return folder / "res" / "data" / "lectaria.db"; }

    // Runs lectaria-ipc on these folders; `options.environment` adds to the two
    // variables that name them, or names others.
    IpcToolRun start_ipc_tool(IpcToolOptions options) const;

    TempFolder folder;
};

}  // namespace lectaria::testing
