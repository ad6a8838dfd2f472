#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "ai/model_download.h"
#include "db/database_state.h"
#include "dispatch/command_registry.h"

namespace lectaria::testing {

// Serves the program's commands over a database file, as the shell does once
// the set-up hook has run (the file is migrated first), with the model downloads' state.
class CommandHarness {
public:
    // Events that commands emit go to `events`, or nowhere.
    explicit CommandHarness(const std::filesystem::path& database, std::shared_ptr<EventSink> events = nullptr);

    // Dispatches one request; an unknown name fails the test.
    CommandResult call(const std::string& name, const nlohmann::json& arguments = nlohmann::json::object()) const;
    // The answer's value, failing the test on an error.
    nlohmann::json value(const std::string& name, const nlohmann::json& arguments = nlohmann::json::object()) const;
    // The answer's error text, failing the test on success.
    std::string error(const std::string& name, const nlohmann::json& arguments = nlohmann::json::object()) const;

    DatabaseState& database() const { return *database_; }
    const ModelDownloads& downloads() const { return *downloads_; }
    // Registers another state, as the set-up hook does.
    template <typename T>
    void manage(std::shared_ptr<T> state) {
        states_.manage(std::move(state));
    }

private:
    std::shared_ptr<DatabaseState> database_;
    std::shared_ptr<ModelDownloads> downloads_ = std::make_shared<ModelDownloads>();
    StateRegistry states_;
    CommandRegistry registry_;
    ShellHandle shell_;
};

}  // namespace lectaria::testing
