/*
 * Fixes the time SQLite sees by registering a copy of the default VFS whose two clock callbacks
 * read one shared atomic, and swaps TZ for a scope. The VFS and the instant are shared by the
 * whole process, so only one FixedSqliteClock may live at a time. Calling set() also moves the
 * clock for connections already open on that VFS.
 */
#include "support/fixed_clock.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

namespace lectaria::testing {

namespace {

// Milliseconds from the Julian day epoch to the Unix epoch (2440587.5 days).
constexpr sqlite3_int64 kUnixEpochJulianMs = 210866760000000;

std::atomic<sqlite3_int64> fixed_julian_ms{0};
sqlite3_vfs fixed_clock_vfs;

int current_time_ms(sqlite3_vfs*, sqlite3_int64* now) {
    *now = fixed_julian_ms.load();
    return SQLITE_OK;
}

// Unix second 43200 is stored as 210866803200000 ms, which gives 2440588.0 days here.
int current_time_days(sqlite3_vfs*, double* now) {
    *now = static_cast<double>(fixed_julian_ms.load()) / 86400000.0;
    return SQLITE_OK;
}

}  // namespace

FixedSqliteClock::FixedSqliteClock(std::int64_t unix_seconds) {
    set(unix_seconds);
    sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
    // The field xCurrentTimeInt64 exists only from VFS version 2 on.
    if (system == nullptr || system->iVersion < 2) {
        throw std::runtime_error("no default SQLite VFS with a millisecond clock");
    }
    fixed_clock_vfs = *system;
    fixed_clock_vfs.zName = "lectaria-fixed-clock";
    fixed_clock_vfs.pNext = nullptr;
    fixed_clock_vfs.xCurrentTime = current_time_days;
    fixed_clock_vfs.xCurrentTimeInt64 = current_time_ms;
    sqlite3_vfs_register(&fixed_clock_vfs, 1);
}

FixedSqliteClock::~FixedSqliteClock() { sqlite3_vfs_unregister(&fixed_clock_vfs); }

void FixedSqliteClock::set(std::int64_t unix_seconds) {
    fixed_julian_ms.store(kUnixEpochJulianMs + unix_seconds * 1000);
}

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
    if (const char* current = std::getenv("TZ")) {
        previous_ = current;
    }
    setenv("TZ", zone.c_str(), 1);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (previous_) {
        setenv("TZ", previous_->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace lectaria::testing
