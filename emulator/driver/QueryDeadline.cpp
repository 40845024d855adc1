/*
 * Enforces the time limit of one call: while a limited deadline lives, SQLite calls OnProgress
 * every kProgressSteps virtual machine steps, and Sleep never waits past the deadline.
 */
#include "QueryDeadline.h"

#include <thread>

namespace verdanta_emulator {

namespace {
// Virtual machine steps between two clock reads.
constexpr int kProgressSteps = 1000;
}

QueryDeadline::QueryDeadline(sqlite3* db, unsigned long timeoutSeconds)
    : db_(db), limited_(timeoutSeconds > 0), deadline_(Clock::now() + std::chrono::seconds(timeoutSeconds)) {
    // A connection has one progress handler, so this replaces any other on db_, and the destructor
    // clears it.
    if (limited_) sqlite3_progress_handler(db_, kProgressSteps, &QueryDeadline::OnProgress, this);
}

QueryDeadline::~QueryDeadline() {
    if (limited_) sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

int QueryDeadline::OnProgress(void* self) {
    auto* deadline = static_cast<QueryDeadline*>(self);
    // A non-zero return makes SQLite interrupt the running statement.
    if (Clock::now() < deadline->deadline_) return 0;
    deadline->expired_ = true;
    return 1;
}

bool QueryDeadline::Sleep(long long milliseconds) {
    const Clock::time_point wake = Clock::now() + std::chrono::milliseconds(milliseconds);
    // With a 2 second limit, Sleep(5000) sleeps only until the deadline and returns false.
    if (limited_ && deadline_ < wake) {
        std::this_thread::sleep_until(deadline_);
        expired_ = true;
        return false;
    }
    std::this_thread::sleep_until(wake);
    return true;
}

}  // namespace verdanta_emulator
