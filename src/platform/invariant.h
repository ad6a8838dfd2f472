#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>

// LECTARIA_ASSERT(condition): what the code relies on but cannot show in its
// types (room reserved before a write, a parser's open containers, one thread
// at a time). Where NDEBUG is not defined (debug builds and the test build,
// whose tests run them) a false condition writes where it failed and aborts;
// in a release build it is not evaluated, so the checks cost the shipped
// program nothing and a user's window is never ended by one.
#ifdef NDEBUG
#define LECTARIA_ASSERT(condition) static_cast<void>(sizeof(condition))
#else
#define LECTARIA_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : ::lectaria::invariant_failed(#condition, __FILE__, __LINE__))
#endif

namespace lectaria {

[[noreturn]] inline void invariant_failed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant failed: %s\n", file, line, condition);
    std::abort();
}

// Something that two threads must never use at once (an SQLite connection
// opened without its own mutex, say): enter() at each use checks that no other
// use is under way, where assertions are on.
class ExclusiveUse {
public:
    class Scope {
    public:
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope() {
#ifndef NDEBUG
            owner_.users_.fetch_sub(1, std::memory_order_release);
#endif
        }

    private:
        friend class ExclusiveUse;
        explicit Scope(ExclusiveUse& owner) : owner_(owner) {
#ifndef NDEBUG
            LECTARIA_ASSERT(owner_.users_.fetch_add(1, std::memory_order_acquire) == 0);
#endif
        }
        [[maybe_unused]] ExclusiveUse& owner_;
    };

    ExclusiveUse() = default;
    // What is moved is not in use (moving it while in use would be the fault).
    ExclusiveUse(ExclusiveUse&&) noexcept {}
    ExclusiveUse& operator=(ExclusiveUse&&) noexcept { return *this; }

    [[nodiscard]] Scope enter() { return Scope(*this); }

private:
    std::atomic<int> users_{0};
};

}  // namespace lectaria
