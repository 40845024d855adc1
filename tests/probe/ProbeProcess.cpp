#include "ProbeProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "support/TestFolder.h"

extern char** environ;

namespace tessel_probe_test {

namespace {

ProbeRun Spawn(const std::string& program, const std::vector<std::string>& arguments, const std::string& input)
{
    tessel::testing::TemporaryFolder folder;
    const std::string in = (folder.Path() / "in").string();
    const std::string out = (folder.Path() / "out").string();
    const std::string err = (folder.Path() / "err").string();
    tessel::testing::WriteFile(in, input);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    ProbeRun run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = tessel::testing::ReadFile(out);
    run.err = tessel::testing::ReadFile(err);
    return run;
}

}  // namespace

ProbeRun RunProbe(const std::vector<std::string>& arguments, const std::string& input)
{
    return Spawn(TESSEL_PROBE_PATH, arguments, input);
}

std::string RunScript(const std::string& script, const std::vector<std::string>& arguments)
{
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
        if (line.compare(0, prefix.size(), prefix) == 0 && equals != std::string::npos) {
            ::setenv(line.substr(prefix.size(), equals - prefix.size()).c_str(), line.substr(equals + 1).c_str(), 1);
        }
    }
}

}  // namespace tessel_probe_test
