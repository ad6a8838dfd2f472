/*
 * Routes each command to one of four queues and shuts them down together.
 */
#include "main/command_lanes.h"

#include <algorithm>
#include <utility>

namespace lectaria {

void CommandLanes::push(std::string_view command, CommandQueue::Job job) {
    push(command_lane(command), std::move(job));
}

void CommandLanes::push(CommandLane lane, CommandQueue::Job job) { this->lane(lane).push(std::move(job)); }

void CommandLanes::close() {
    for (CommandQueue& queue : lanes_) {
        queue.close();
    }
}

bool CommandLanes::stop_within(std::chrono::milliseconds limit) {
    // Closing every lane first keeps later lanes from starting waiting jobs while an earlier one
    // is waited for.
    close();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool all_ended = true;
    for (CommandQueue& queue : lanes_) {
        // The lanes share one deadline: with a limit of 500 ms, a first lane that takes 300 leaves
        // about 200 for the rest.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The call stands left of && so that a lane is still stopped after an earlier one failed
        // to end.
        all_ended = queue.stop_within(std::max(left, std::chrono::milliseconds(0))) && all_ended;
    }
    return all_ended;
}

CommandQueue& CommandLanes::lane(CommandLane lane) {
    switch (lane) {
        case CommandLane::Engine: return lanes_[1];
        case CommandLane::ReadAloud: return lanes_[2];
        case CommandLane::EngineProbe: return lanes_[3];
        case CommandLane::Library: break;
    }
    return lanes_[0];
}

}  // namespace lectaria
