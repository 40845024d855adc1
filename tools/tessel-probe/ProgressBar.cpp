/*
 * Draws a 30-character bar, a percentage and a count on one line, overwritten in place by a
 * leading carriage return on each Show. The destructor ends the line only when something was
 * drawn.
 */
#include "ProgressBar.h"

#include <unistd.h>

#include <algorithm>

namespace tessel_probe {

namespace {

constexpr int kBarWidth = 30;

}  // namespace

// total_ is at least 1, so Show never divides by zero; a total of 0 shows as "0 of 1".
ProgressBar::ProgressBar(std::ostream& out, bool terminal, std::uint64_t total, std::string what)
    : out_(out), terminal_(terminal), total_(std::max<std::uint64_t>(total, 1)), what_(std::move(what))
{
}

ProgressBar::~ProgressBar()
{
    if (drawn_) {
        out_ << "\n" << std::flush;
    }
}

void ProgressBar::Show(std::uint64_t done)
{
    if (!terminal_) {
        return;
    }
    done = std::min(done, total_);
    // For example, done 50 of 200 gives filled 50*30/200 = 7 and percent 25; the clamp keeps
    // filled within the width.
    const int filled = static_cast<int>(done * kBarWidth / total_);
    const int percent = static_cast<int>(done * 100 / total_);
    std::string line = "\r" + what_ + " [" + std::string(static_cast<size_t>(filled), '#') +
                       std::string(static_cast<size_t>(kBarWidth - filled), '-') + "] ";
    // The padding puts the percentage in three characters, so the count does not shift.
    line += (percent < 10 ? "  " : percent < 100 ? " " : "") + std::to_string(percent) + "%  " +
            std::to_string(done) + " of " + std::to_string(total_);
    out_ << line << std::flush;
    drawn_ = true;
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }
bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace tessel_probe
