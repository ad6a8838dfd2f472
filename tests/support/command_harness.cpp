/*
 * Builds a working command environment for tests: it opens and migrates a database, registers the
 * states and sends named requests through the real command registry. The value and error methods
 * both go through call and differ in which outcome they treat as a test failure.
 */
#include "support/command_harness.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "db/migrations.h"
#include "main/command_registration.h"
#include "support/fixture_database.h"

namespace lectaria::testing {

namespace {
class IgnoredEvents : public EventSink {
public:
    void emit(const std::string&, const nlohmann::json&) override {}
};
}  // namespace

CommandHarness::CommandHarness(const std::filesystem::path& database, std::shared_ptr<EventSink> events)
    : registry_(build_command_registry()), shell_(events ? std::move(events) : std::make_shared<IgnoredEvents>()) {
    auto connection = open_or_fail(database);
    // Migrating comes before the connection is moved into the shared state, so no command can meet
    // an old schema.
    if (auto migrated = run_migrations(connection); !migrated) {
        throw std::runtime_error("migrations failed: " + migrated.error().text);
    }
    database_ = std::make_shared<DatabaseState>(std::move(connection));
    states_.manage(database_);
    states_.manage(downloads_);
}

CommandResult CommandHarness::call(const std::string& name, const nlohmann::json& arguments) const {
    const DispatchContext context{states_, shell_};
    auto result = registry_.dispatch_command(context, {name, {&arguments}});
    // An empty outer result means that no command has this name; a command's own error lies inside
    // and is returned to the caller.
    if (!result) {
        throw std::runtime_error(command_not_found_text(name));
    }
    return std::move(*result);
}

nlohmann::json CommandHarness::value(const std::string& name, const nlohmann::json& arguments) const {
    auto result = call(name, arguments);
    EXPECT_TRUE(result) << name << " " << arguments.dump() << " failed: " << (result ? "" : result.error().text);
    // EXPECT_TRUE records the failure without leaving the method, so a failed call still needs a
    // return value: JSON null.
    return result ? result->json() : nlohmann::json();
}

std::string CommandHarness::error(const std::string& name, const nlohmann::json& arguments) const {
    auto result = call(name, arguments);
    EXPECT_FALSE(result) << name << " " << arguments.dump() << " unexpectedly answered "
                         << (result ? result->json().dump() : "");
    return result ? "" : result.error().text;
}

}  // namespace lectaria::testing
