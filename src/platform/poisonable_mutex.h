#pragma once

#include <exception>
#include <mutex>
#include <utility>

#include "platform/fixed_texts.h"
#include "platform/result.h"

namespace lectaria {

// A mutex guarding a value that refuses every later lock once a holder has
// unwound through an exception: the guarded value may be half-updated, so
// nobody may trust it again for the rest of the program's life.
template <typename T>
class PoisonableMutex {
public:
    template <typename... Args>
    explicit PoisonableMutex(Args&&... args) : value_(std::forward<Args>(args)...) {}

    class Guard {
    public:
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard(Guard&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)),
              lock_(std::move(other.lock_)),
              exceptions_at_entry_(other.exceptions_at_entry_) {}
        Guard& operator=(Guard&&) = delete;
        ~Guard() {
            if (owner_ != nullptr && std::uncaught_exceptions() > exceptions_at_entry_) {
                owner_->poisoned_ = true;
            }
        }

        T& operator*() const { return owner_->value_; }
        T* operator->() const { return &owner_->value_; }

    private:
        friend class PoisonableMutex;
        explicit Guard(PoisonableMutex& owner)
            : owner_(&owner), lock_(owner.mutex_), exceptions_at_entry_(std::uncaught_exceptions()) {}

        PoisonableMutex* owner_;
        std::unique_lock<std::mutex> lock_;
        int exceptions_at_entry_;
    };

    // Fails with the poisoned-lock text once an earlier holder unwound.
    Result<Guard> lock() {
        Guard guard(*this);
        if (poisoned_) {
            return make_error(kPoisonedLockText);
        }
        return Result<Guard>(std::move(guard));
    }

private:
    std::mutex mutex_;
    bool poisoned_ = false;
    T value_;
};

}  // namespace lectaria
