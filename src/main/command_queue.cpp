#include "main/command_queue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/thread_start.h"

namespace lectaria {

// Owned by the queue and its thread together, so a thread let go at the end
// never touches a destroyed queue.
struct CommandQueue::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::deque<Job> jobs;
    bool closed = false;
    bool done = false;
};

CommandQueue::CommandQueue()
    : shared_(std::make_shared<Shared>()),
      thread_(start_thread([shared = shared_] { run(shared); }, WhenNoThread::Throws)) {}

CommandQueue::~CommandQueue() { stop(); }

void CommandQueue::push(Job job) {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->closed) {
            return;
        }
        shared_->jobs.push_back(std::move(job));
    }
    shared_->wake.notify_one();
}

void CommandQueue::close() {
    // Waiting jobs are released outside the lock.
    std::deque<Job> dropped;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->closed = true;
        dropped.swap(shared_->jobs);
    }
    shared_->wake.notify_one();
}

bool CommandQueue::stop_within(std::chrono::milliseconds limit) {
    close();
    if (!thread_.joinable()) {
        return true;
    }
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(shared_->mutex);
        ended = shared_->finished.wait_for(lock, limit, [this] { return shared_->done; });
    }
    if (ended) {
        thread_.join();
    } else {
        thread_.detach();
    }
    return ended;
}

void CommandQueue::stop() {
    close();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void CommandQueue::run(const std::shared_ptr<Shared>& shared) {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->closed || !shared->jobs.empty(); });
            if (shared->closed) {
                shared->done = true;
                shared->finished.notify_all();
                return;
            }
            job = std::move(shared->jobs.front());
            shared->jobs.pop_front();
        }
        // A job that throws loses only itself; the thread goes on with the next.
        try {
            job();
        } catch (...) {
        }
    }
}

}  // namespace lectaria
