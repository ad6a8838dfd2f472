#pragma once

#include <array>
#include <chrono>
#include <string_view>

#include "dispatch/command_table.h"
#include "main/command_queue.h"

namespace lectaria {

// The page's commands, each queued on the lane the command table gives it: a
// command waiting on the AI engine or on read-aloud's programs never holds up
// the content and study commands, nor one lane the other. Within a lane the
// commands run in arrival order.
class CommandLanes {
public:
    void push(std::string_view command, CommandQueue::Job job);
    void push(CommandLane lane, CommandQueue::Job job);

    // No lane takes more; waiting commands are dropped, running ones go on.
    void close();
    // Closes, then gives the running commands `limit` in all to end; a lane
    // still busy then is let go. Whether all ended.
    bool stop_within(std::chrono::milliseconds limit);

private:
    CommandQueue& lane(CommandLane lane);

    std::array<CommandQueue, 4> lanes_;
};

}  // namespace lectaria
