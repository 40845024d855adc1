/*
 * Runs the built probe, or a script, as a child process. Standard input is read from a file, and
 * standard output and standard error are caught in files of a temporary folder that are read back
 * after the child exits. When asked, standard error instead goes to a pseudo-terminal that is read
 * while the child runs, so the program sees a terminal. A separate fork path drops to a given user
 * and group before running the probe or checking that it may be executed. ApplyExports takes a
 * script's "export NAME=value" lines into this process's environment, so later children inherit
 * them.
 */
#include "ProbeProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "support/TestFolder.h"

// Passed to posix_spawn and execve, so each child sees the environment the tests have set, such as
// TZ and PROGRAMDATA.
extern char** environ;

namespace tessel_probe_test {

namespace {

// A file descriptor closed with its owner.
class Descriptor {
public:
    // -1 stands for no descriptor, and the destructor skips it. With copying deleted, each
    // descriptor is closed exactly once.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// Everything the terminal's other end holds now, without waiting.
void Drain(int master, std::string& received)
{
    char buffer[4096];
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        // A zero timeout makes this return as soon as nothing more is waiting, so it never blocks.
        if (poll(&ready, 1, 0) <= 0 || (ready.revents & POLLIN) == 0) return;
        const ssize_t count = read(master, buffer, sizeof buffer);
        if (count <= 0) return;
        received.append(buffer, static_cast<size_t>(count));
    }
}

// With `terminal`, standard error goes to a new pseudo-terminal whose
// output is collected while the program runs.
ProbeRun Spawn(const std::string& program, const std::vector<std::string>& arguments, const std::string& input,
               bool terminal = false)
{
    // O_NOCTTY keeps the test process from taking the terminal as its controlling terminal.
    // grantpt and unlockpt must succeed before the slave side can be opened.
    const Descriptor master(terminal ? posix_openpt(O_RDWR | O_NOCTTY) : -1);
    std::string slave;
    if (terminal) {
        if (master.Get() < 0 || grantpt(master.Get()) != 0 || unlockpt(master.Get()) != 0 ||
            ptsname(master.Get()) == nullptr) {
            ADD_FAILURE() << "no pseudo-terminal";
            return ProbeRun();
        }
        // The name is copied at once, since ptsname may return a buffer that a later call
        // overwrites.
        slave = ptsname(master.Get());
    }
    // Held open here too, so the terminal keeps what the child wrote last
    // after the child has gone.
    const Descriptor heldSlave(terminal ? open(slave.c_str(), O_RDWR | O_NOCTTY) : -1);
    // The folder and its files are removed when Spawn returns, so both outputs are read back
    // before that.
    tessel::testing::TemporaryFolder folder;
    const std::string in = (folder.Path() / "in").string();
    const std::string out = (folder.Path() / "out").string();
    const std::string err = (folder.Path() / "err").string();
    tessel::testing::WriteFile(in, input);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (terminal) {
        posix_spawn_file_actions_addopen(&actions, 2, slave.c_str(), O_RDWR | O_NOCTTY, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings in words, so words must stay alive and unchanged until
    // posix_spawn has run.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    ProbeRun run;
    pid_t pid = 0;
    // posix_spawn does not search PATH, so program must be a path to the file.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return run;
    }
    int status = 0;
    if (terminal) {
        // Read as it comes, so a full terminal buffer never stops the child.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            pollfd ready{master.Get(), POLLIN, 0};
            poll(&ready, 1, 100);
            Drain(master.Get(), run.err);
        }
        Drain(master.Get(), run.err);
    } else {
        waitpid(pid, &status, 0);
        run.err = tessel::testing::ReadFile(err);
    }
    // A child killed by a signal gets 128 plus the signal number, as a shell would report it. For
    // example, signal 9 gives 137.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = tessel::testing::ReadFile(out);
    return run;
}

}  // namespace

ProbeRun RunProbe(const std::vector<std::string>& arguments, const std::string& input)
{
    return Spawn(TESSEL_PROBE_PATH, arguments, input);
}

ProbeRun RunProbeOnTerminal(const std::vector<std::string>& arguments)
{
    return Spawn(TESSEL_PROBE_PATH, arguments, "", true);
}

bool UserCanRunProbe(uid_t uid, gid_t gid)
{
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Groups, then group id, then user id: once the user id is given up, the group could no
        // longer be changed. Exit code 2 marks a failed change; both 2 and 1 make the result
        // false.
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(2);
        // After setuid the real ids are the user's, so access checks the execute permission as
        // that user.
        _exit(access(TESSEL_PROBE_PATH, X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ProbeRun RunProbeAs(uid_t uid, gid_t gid, const std::vector<std::string>& arguments)
{
    tessel::testing::TemporaryFolder folder;
    const std::string out = (folder.Path() / "out").string();
    const std::string err = (folder.Path() / "err").string();
    std::vector<std::string> words{TESSEL_PROBE_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    ProbeRun run;
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "cannot fork";
        return run;
    }
    if (pid == 0) {
        // The output files are opened while still root; then the user is
        // given up for good, groups first.
        const int in = open("/dev/null", O_RDONLY);
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || outFd < 0 || errFd < 0 || dup2(in, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0 ||
            setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
            // 126 means the redirection or the drop of privileges failed. 127 means execve itself
            // failed.
            _exit(126);
        }
        execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = tessel::testing::ReadFile(out);
    run.err = tessel::testing::ReadFile(err);
    return run;
}

std::string RunScript(const std::string& script, const std::vector<std::string>& arguments)
{
    // A failing exit code is reported as a test failure, but the script's output is still
    // returned.
    const ProbeRun run = Spawn(std::string(TESSEL_SOURCE_DIR) + "/scripts/" + script, arguments, "");
    EXPECT_EQ(run.exitCode, 0) << script << ": " << run.err;
    return run.out;
}

void ApplyExports(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string prefix = "export ";
        const std::string::size_type equals = line.find('=');
        // Only lines starting with "export " and holding an "=" count. The value is everything
        // after the first "=", taken verbatim: "export A=b=c" sets A to "b=c".
        if (line.compare(0, prefix.size(), prefix) == 0 && equals != std::string::npos) {
            ::setenv(line.substr(prefix.size(), equals - prefix.size()).c_str(), line.substr(equals + 1).c_str(), 1);
        }
    }
}

}  // namespace tessel_probe_test
