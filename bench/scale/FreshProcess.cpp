/*
 * Runs a measurement in a newly spawned copy of this program and brings its figures back. The
 * parent checks the request and spawns /proc/self/exe with --measure=mode:argument, with the
 * child's standard output pointed at a pipe. It then reads to end of file, waits for the exit
 * status and parses "key value" pairs. In the child, RunRequestedMeasurement dispatches on the
 * mode to the site-open or connection-crowd measure and prints every figure at full precision.
 */
#include "FreshProcess.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "ConnectionCrowd.h"
#include "SiteOpen.h"

namespace scale_bench {

namespace {

// Reads all a child writes to `fd`.
std::string ReadAll(int fd)
{
    std::string output;
    char buffer[4096];
    // Stops at end of file, once every writer has closed its end, or on a read error.
    for (ssize_t read; (read = ::read(fd, buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(read));
    }
    return output;
}

// Owns both pipe ends; CloseWrite sets the write end to -1 so the destructor does not close it a
// second time.
class PipeEnds {
public:
    PipeEnds()
    {
        if (::pipe(ends_) != 0) {
            throw std::runtime_error("pipe failed");
        }
    }
    ~PipeEnds()
    {
        CloseWrite();
        ::close(ends_[0]);
    }
    PipeEnds(const PipeEnds&) = delete;
    PipeEnds& operator=(const PipeEnds&) = delete;
    int Read() const { return ends_[0]; }
    int Write() const { return ends_[1]; }
    void CloseWrite()
    {
        if (ends_[1] >= 0) {
            ::close(ends_[1]);
            ends_[1] = -1;
        }
    }

private:
    int ends_[2] = {-1, -1};
};

// Owns the spawn file actions so they are destroyed on every exit path, including a throw.
class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// Names are the benchmark's own source names: letters, digits, commas.
bool IsPlainArgument(const std::string& text)
{
    // Accepts letters, digits, commas and colons, so "crowd:Long,64" passes; an empty text is
    // refused.
    for (const char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != ',' && c != ':') {
            return false;
        }
    }
    return !text.empty();
}

std::string ThisProgram()
{
    std::error_code error;
    // On Linux this link names the running executable, so the child runs the same build.
    const std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error) {
        throw std::runtime_error("cannot find this program: " + error.message());
    }
    return path;
}

}  // namespace

Measures MeasureInFreshProcess(const std::string& mode, const std::string& argument)
{
    // The whole request is checked, not only the argument, because it travels as one command-line
    // word.
    const std::string request = mode + ":" + argument;
    if (!IsPlainArgument(request)) {
        throw std::invalid_argument("measurement request: " + request);
    }
    std::string program = ThisProgram();
    std::string option = "--measure=" + request;
    char* const arguments[] = {program.data(), option.data(), nullptr};
    PipeEnds pipe;
    // In the child, the write end becomes standard output and the inherited read end is closed.
    SpawnActions actions;
    ::posix_spawn_file_actions_adddup2(actions.Get(), pipe.Write(), STDOUT_FILENO);
    ::posix_spawn_file_actions_addclose(actions.Get(), pipe.Read());
    pid_t child = 0;
    if (::posix_spawn(&child, program.c_str(), actions.Get(), nullptr, arguments, environ) != 0) {
        throw std::runtime_error("cannot start the measuring process");
    }
    // The parent must drop its own write end here. Otherwise ReadAll never sees end of file and
    // blocks even after the child exits.
    pipe.CloseWrite();
    // The output is read before waiting, so a child with much output is not stalled on a full pipe
    // while the parent waits for it.
    const std::string output = ReadAll(pipe.Read());
    int status = 0;
    ::waitpid(child, &status, 0);
    // A signal or a nonzero exit throws, carrying whatever the child printed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("the measuring process failed (" + request + "): " + output);
    }
    Measures measures;
    std::istringstream lines(output);
    std::string key;
    double value = 0;
    // Parsing stops at the first pair that fails to read; a later duplicate key overwrites an
    // earlier one.
    while (lines >> key >> value) {
        measures[key] = value;
    }
    return measures;
}

bool RunRequestedMeasurement(int argc, char** argv)
{
    const std::string prefix = "--measure=";
    // Only the first --measure= argument runs; any later one is ignored.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const std::string request = argument.substr(prefix.size());
        const std::size_t colon = request.find(':');
        const std::string mode = request.substr(0, colon);
        // Without a colon, the mode is the whole request and rest is empty.
        const std::string rest = colon == std::string::npos ? "" : request.substr(colon + 1);
        Measures measures;
        if (mode == "open") {
            measures = MeasureSiteOpen(rest);
        } else if (mode == "crowd") {
            const std::size_t comma = rest.find(',');
            // Splits at the first comma: "Long,64" gives source Long and 64 connections. A missing
            // or non-numeric count makes std::stoi throw.
            measures = MeasureConnectionCrowd(rest.substr(0, comma), std::stoi(rest.substr(comma + 1)));
        } else {
            throw std::invalid_argument("unknown measurement " + mode);
        }
        // Seventeen significant digits let each double print and parse back as the same value.
        std::cout.precision(17);
        for (const auto& [key, value] : measures) {
            std::cout << key << " " << value << "\n";
        }
        return true;
    }
    return false;
}

}  // namespace scale_bench
