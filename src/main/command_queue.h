#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace lectaria {

// Runs jobs one at a time, in arrival order, on a thread of its own, so that a
// long job never holds up the window.
class CommandQueue {
public:
    using Job = std::function<void()>;

    CommandQueue();
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // Ignored once closed.
    void push(Job job);

    // Takes no more jobs and drops those that have not started; they are
    // destroyed on the calling thread. The running one goes on.
    void close();
    // Closes, then waits up to `limit` for the running job; a thread still in
    // it then is let go, keeping what it shares with its job. Whether it ended.
    bool stop_within(std::chrono::milliseconds limit);
    // Closes, then waits for the running job however long it takes.
    void stop();

private:
    struct Shared;
    static void run(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace lectaria
