#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace lectaria {

// Runs the page's commands one at a time, in arrival order, on a thread of its
// own, so that a long command never holds up the window.
class CommandQueue {
public:
    using Job = std::function<void()>;

    CommandQueue();
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // Ignored once stopped.
    void push(Job job);

    // Drops the jobs that have not started, waits for the running one and ends
    // the thread. The dropped jobs are destroyed on the calling thread.
    void stop();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace lectaria
