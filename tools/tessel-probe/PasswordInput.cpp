/*
 * Reads a password line from standard input, hiding what is typed when standard input is a
 * terminal. ReadPassword writes the prompt to standard error, then an EchoOff object turns echo
 * off for the read, and its destructor puts the saved settings back even when ReadPasswordLine
 * throws.
 */
#include "PasswordInput.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "ProbeError.h"

namespace tessel_probe {

namespace {

// Echo off for the life of the object; restored even when reading throws.
class EchoOff {
public:
    // When tcgetattr fails, active_ stays false, so neither the constructor nor the destructor
    // touches the terminal.
    EchoOff() : active_(::tcgetattr(STDIN_FILENO, &saved_) == 0)
    {
        if (active_) {
            termios quiet = saved_;
            quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
            // ECHONL still echoes the newline, so the cursor moves on after Enter; TCSAFLUSH drops
            // input typed before the change.
            quiet.c_lflag |= ECHONL;
            active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff()
    {
        if (active_) {
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios saved_{};
    bool active_;
};

}  // namespace

std::string ReadPasswordLine(std::istream& in)
{
    std::string line;
    // Throws only at end of input with nothing read; "\n" gives an empty password, and a last line
    // without a line end is still returned.
    if (!std::getline(in, line) && line.empty()) {
        throw ProbeError("no password on standard input: give it as the first line (an empty line for none)");
    }
    // "secret\r" from CR LF input becomes "secret".
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

std::string ReadPassword(const std::string& prompt)
{
    if (!::isatty(STDIN_FILENO)) {
        return ReadPasswordLine(std::cin);
    }
    std::cerr << prompt << std::flush;
    EchoOff quiet;
    return ReadPasswordLine(std::cin);
}

}  // namespace tessel_probe
