#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tessel::testing {

// Runs a program found in PATH with the given arguments (no shell) and
// returns its exit code; its standard output goes into `output` when given.
inline int RunProgram(const std::vector<std::string>& command, std::string* output = nullptr)
{
    int pipeEnds[2] = {-1, -1};
    if (output != nullptr && ::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (output != nullptr) {
        ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    }
    std::vector<char*> argv;
    for (const std::string& part : command) {
        argv.push_back(const_cast<char*>(part.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int started = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr) {
        ::close(pipeEnds[1]);
        char buffer[4096];
        ssize_t count = 0;
        while (started == 0 && (count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
            output->append(buffer, static_cast<std::size_t>(count));
        }
        ::close(pipeEnds[0]);
    }
    if (started != 0) {
        throw std::runtime_error("cannot start " + command[0]);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// An Xvfb server of its own for one test, on a display number it picks
// itself (-displayfd), stopped at the end.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        int pipeEnds[2] = {-1, -1};
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        // The write end is handed to the server as descriptor 3.
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 3);
        ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::vector<std::string> command = {"Xvfb",   "-displayfd", "3",   "-screen", "0",
                                                  "1024x768x24", "-nolisten", "tcp", "-noreset"};
        std::vector<char*> argv;
        for (const std::string& part : command) {
            argv.push_back(const_cast<char*>(part.c_str()));
        }
        argv.push_back(nullptr);
        const int started = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        if (started != 0) {
            ::close(pipeEnds[0]);
            throw std::runtime_error("cannot start Xvfb (is the xvfb package installed?)");
        }
        std::string number;
        pollfd readable{pipeEnds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&readable, 1, 10000) > 0 && ::read(pipeEnds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        ::close(pipeEnds[0]);
        if (number.empty()) {
            Stop();
            throw std::runtime_error("Xvfb did not report its display");
        }
        name_ = ":" + number;
    }
    ~VirtualDisplay() { Stop(); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& Name() const { return name_; }

    // Ends the server; a dialog still showing on it loses its display and ends.
    void Stop()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = 0;
        }
    }

private:
    pid_t pid_ = 0;
    std::string name_;
};

// xdotool on the display named by DISPLAY.
namespace xdotool {

// The id of the visible window with exactly this caption, waiting for it to
// appear; empty when it did not within the time-out.
inline std::string WaitForWindow(const std::string& caption, int timeoutSeconds = 20)
{
    std::string output;
    RunProgram({"timeout", std::to_string(timeoutSeconds), "xdotool", "search", "--sync", "--onlyvisible", "--name",
                "^" + caption + "$"},
               &output);
    return output.substr(0, output.find('\n'));
}

inline bool WindowIsShown(const std::string& caption)
{
    std::string output;
    return RunProgram({"xdotool", "search", "--onlyvisible", "--name", "^" + caption + "$"}, &output) == 0 &&
           !output.empty();
}

// Waits for the window to go; false when it was still there at the time-out.
inline bool WaitUntilGone(const std::string& caption, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (WindowIsShown(caption)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

inline void Focus(const std::string& window)
{
    RunProgram({"xdotool", "windowfocus", "--sync", window});
}

inline void Keys(const std::vector<std::string>& keys)
{
    std::vector<std::string> command = {"xdotool", "key", "--delay", "20"};
    command.insert(command.end(), keys.begin(), keys.end());
    RunProgram(command);
}

inline void Type(const std::string& text)
{
    RunProgram({"xdotool", "type", "--delay", "8", "--", text});
}

}  // namespace xdotool

}  // namespace tessel::testing
