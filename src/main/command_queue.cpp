#include "main/command_queue.h"

#include <utility>

namespace lectaria {

CommandQueue::CommandQueue() : thread_([this] { run(); }) {}

CommandQueue::~CommandQueue() { stop(); }

void CommandQueue::push(Job job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            return;
        }
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void CommandQueue::stop() {
    {
        // Waiting jobs are released before the running one is waited for.
        std::deque<Job> dropped;
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
    }
    wake_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void CommandQueue::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // A job that throws loses only itself; the thread goes on with the next.
        try {
            job();
        } catch (...) {
        }
    }
}

}  // namespace lectaria
