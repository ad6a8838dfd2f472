/*
 * Registers three plugins that let a test emit events and block or free a command lane. Hold and
 * release meet through one mutex-guarded flag and a condition variable. The callbacks and the held
 * job use this object directly, so it must outlive them.
 */
#include "gui/test_hooks.h"

#include "platform/thread_start.h"
#include "shell/plugin_arguments.h"

namespace lectaria {

TestHooks::TestHooks(shell::Shell& shell, CommandLanes& commands) {
    shell.add_plugin(
        "plugin:test|emit", [handle = shell.handle()](const nlohmann::json& arguments, const shell::Reply& reply) {
            const auto event = shell::plugin_argument<std::string>(arguments, reply, "event", ParamKind::Text);
            if (!event) {
                return;
            }
            const nlohmann::json payload = arguments.value("payload", nlohmann::json());
            // Joining at once keeps the captured references valid and means emit has returned
            // before the reply is resolved.
            start_thread([&] { handle.emit(*event, payload); }).join();
            reply.resolve(nullptr);
        });
    shell.add_plugin("plugin:test|hold", [this, &commands](const nlohmann::json&, const shell::Reply& reply) {
        {
            // The flag is raised before the job is queued: raised inside the job, it would undo a
            // release that came before the job started, and the lane would stay blocked.
            std::lock_guard<std::mutex> lock(mutex_);
            holding_ = true;
        }
        commands.push(CommandLane::Library, [this, reply] {
            std::unique_lock<std::mutex> lock(mutex_);
            released_.wait(lock, [this] { return !holding_; });
            reply.resolve(nullptr);
        });
    });
    shell.add_plugin("plugin:test|release", [this](const nlohmann::json&, const shell::Reply& reply) {
        release_held_commands();
        reply.resolve(nullptr);
    });
}

void TestHooks::release_held_commands() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holding_ = false;
    }
    released_.notify_all();
}

}  // namespace lectaria
