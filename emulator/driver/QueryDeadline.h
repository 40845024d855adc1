// The query time-out of one call: SQLite's progress handler interrupts the
// running statement once the deadline has passed.
#pragma once

#include <sqlite3.h>

#include <chrono>

namespace verdanta_emulator {

class QueryDeadline {
public:
    using Clock = std::chrono::steady_clock;

    // timeoutSeconds 0 means no limit.
    QueryDeadline(sqlite3* db, unsigned long timeoutSeconds);
    ~QueryDeadline();
    QueryDeadline(const QueryDeadline&) = delete;
    QueryDeadline& operator=(const QueryDeadline&) = delete;

    bool Limited() const noexcept { return limited_; }
    bool Expired() const noexcept { return expired_; }
    // Sleeps up to `milliseconds`; false (and Expired) when the deadline came first.
    bool Sleep(long long milliseconds);

private:
    static int OnProgress(void* self);

    sqlite3* db_;
    bool limited_;
    bool expired_ = false;
    Clock::time_point deadline_;
};

}  // namespace verdanta_emulator
