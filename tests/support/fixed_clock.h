#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct sqlite3_vfs;

namespace lectaria::testing {

// Makes SQLite's 'now' a chosen instant for every connection opened while it
// lives: a copy of the default VFS whose clock answers `unix_seconds`, registered
// as the default. Tests of time-dependent statements use it instead of waiting.
class FixedSqliteClock {
public:
    explicit FixedSqliteClock(std::int64_t unix_seconds);
    ~FixedSqliteClock();
    FixedSqliteClock(const FixedSqliteClock&) = delete;
    FixedSqliteClock& operator=(const FixedSqliteClock&) = delete;

    void set(std::int64_t unix_seconds);
};

// Sets TZ (and re-reads it) for its lifetime; SQLite's 'localtime' follows it.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};

}  // namespace lectaria::testing
