#include "platform/Process.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

extern char** environ;

namespace tessel::platform {

namespace {

// posix_spawn's attribute and file-action records, released on every path.
class SpawnAttributes {
public:
    SpawnAttributes() { ok_ = ::posix_spawnattr_init(&attributes_) == 0; }
    ~SpawnAttributes()
    {
        if (ok_) {
            ::posix_spawnattr_destroy(&attributes_);
        }
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    // The host may block or ignore signals for its own reasons; the child
    // starts with none blocked and every signal at its default action.
    bool ResetSignals()
    {
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        return ok_ && ::posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
               ::posix_spawnattr_setsigdefault(&attributes_, &all) == 0 &&
               ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    }

    const posix_spawnattr_t* Get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_{};
    bool ok_ = false;
};

class SpawnFileActions {
public:
    SpawnFileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnFileActions()
    {
        if (ok_) {
            ::posix_spawn_file_actions_destroy(&actions_);
        }
    }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;

    // Descriptors that the host opened without close-on-exec are not handed
    // on: the child keeps standard input, output and error only.
    bool CloseInheritedDescriptors()
    {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        return ok_ && ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0;
#else
        return ok_;
#endif
    }

    const posix_spawn_file_actions_t* Get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

}  // namespace

std::optional<int> RunProcessAndWait(const std::string& path, const std::vector<std::string>& arguments,
                                     std::string& error)
{
    // The argument vector points into the callers' strings, which outlive the
    // spawn; posix_spawn copies them into the child.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    SpawnAttributes attributes;
    SpawnFileActions actions;
    if (!attributes.ResetSignals() || !actions.CloseInheritedDescriptors()) {
        error = "cannot prepare the process attributes";
        return std::nullopt;
    }

    // posix_spawn, not posix_spawnp: the path is used as given, never looked
    // up in PATH.
    pid_t child = 0;
    const int started = ::posix_spawn(&child, path.c_str(), actions.Get(), attributes.Get(), argv.data(), environ);
    if (started != 0) {
        error = "cannot start " + path + ": " + std::strerror(started);
        return std::nullopt;
    }

    int status = 0;
    pid_t waited = 0;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0) {
        // A host that ignores SIGCHLD has its children reaped by the system;
        // waitpid then returns only once the child is gone, without a status.
        return -1;
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}

}  // namespace tessel::platform
