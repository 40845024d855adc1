// A one-line progress bar for long reads, redrawn in place and ended with a
// line break. It draws only on a terminal, so a pipe or a log file gets the
// command's output and nothing else.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace tessel_probe {

class ProgressBar {
public:
    // `terminal`: whether `out` is a terminal (StandardErrorIsTerminal for
    // standard error); when it is not, the bar writes nothing at all.
    ProgressBar(std::ostream& out, bool terminal, std::uint64_t total, std::string what);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Redraws the bar with `done` of the total finished.
    void Show(std::uint64_t done);

private:
    std::ostream& out_;
    bool terminal_;
    std::uint64_t total_;
    std::string what_;
    bool drawn_ = false;
};

bool StandardErrorIsTerminal();
bool StandardOutputIsTerminal();

}  // namespace tessel_probe
