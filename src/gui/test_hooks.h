#pragma once

#include <condition_variable>
#include <mutex>

#include "main/command_lanes.h"
#include "shell/shell.h"

namespace lectaria {

// Test-build plugins for the end-to-end tests:
// "plugin:test|emit" {event, payload} emits an event from another thread;
// "plugin:test|hold" occupies the library lane until "plugin:test|release".
class TestHooks {
public:
    TestHooks(shell::Shell& shell, CommandLanes& commands);

    // Lets every held command end, so that stopping the lanes never waits on one.
    void release_held_commands();

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool holding_ = false;
};

}  // namespace lectaria
