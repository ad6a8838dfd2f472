/*
 * Starts the tool on the test's own folders by laying the caller's variables over two defaults, so
 * a caller redirects either folder by naming its variable again.
 */
#include "support/data_folder_test.h"

namespace lectaria::testing {

IpcToolRun DataFolderTest::start_ipc_tool(IpcToolOptions options) const {
    std::map<std::string, std::string> environment = {{"XDG_DATA_HOME", (folder / "xdg").string()},
                                                      {"LECTARIA_RESOURCE_DIR", (folder / "res").string()}};
    for (const auto& [name, value] : options.environment) {
        environment[name] = value;
    }
    options.environment = std::move(environment);
    return run_ipc_tool(options, folder / "stderr.txt");
}

}  // namespace lectaria::testing
