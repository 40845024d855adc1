// Runs the built tessel-probe as a child process, as an administrator or a
// script would, with a given standard input; collects its exit code and both
// output streams.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tessel_probe_test {

struct ProbeRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs TESSEL_PROBE_PATH with `arguments`; the environment is the test's.
ProbeRun RunProbe(const std::vector<std::string>& arguments, const std::string& input = std::string());

// The same with standard error on a pseudo-terminal, as in an interactive
// shell; `err` is what the terminal received (its line discipline turns
// "\n" into "\r\n").
ProbeRun RunProbeOnTerminal(const std::vector<std::string>& arguments);

// The same as another user: the child takes `uid` and `gid` (and no
// supplementary groups) before it starts the probe. Needs root.
ProbeRun RunProbeAs(uid_t uid, gid_t gid, const std::vector<std::string>& arguments);

// Whether that user and group can reach and run the built probe: a folder
// above the build tree that is closed to others (a checkout inside a private
// temporary folder) keeps them out.
bool UserCanRunProbe(uid_t uid, gid_t gid);

// Runs a shell script of this repository with arguments; returns stdout and
// fails the test on a non-zero exit.
std::string RunScript(const std::string& script, const std::vector<std::string>& arguments);

// Sets the variables of the `export NAME=VALUE` lines of `text`.
void ApplyExports(const std::string& text);

}  // namespace tessel_probe_test
