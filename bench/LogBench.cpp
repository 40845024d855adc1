// The cost of one Debug entry: the log writer as built, beside a bare loop
// that writes the same bytes with one write(2) each (the disk's own cost, the
// floor for an entry that reaches the file before the call returns), and
// beside opening, writing and closing the file for every entry; in the same
// run and the same folder. The ratios to the bare loop close the output.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "common/RatioReporter.h"
#include "logging/LogFile.h"
#include "logging/Logger.h"
#include "platform/Clock.h"
#include "platform/Thread.h"

namespace {

namespace fs = std::filesystem;

const char kMessage[] = "RetrieveMatData: Fetched row 2014-03-05 14:07:09 into grid row 1234";

// A temporary data folder for the whole run.
class BenchFolder {
public:
    BenchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "tessel-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        root_ = pattern;
        ::setenv("PROGRAMDATA", root_.c_str(), 1);
    }
    ~BenchFolder() { fs::remove_all(root_); }

private:
    std::string root_;
};

BenchFolder& Folder()
{
    static BenchFolder folder;
    return folder;
}

// Every entry queries the size, rotates when over the limit, opens the file
// for appending, writes the entry and closes the file.
void AppendByOpeningEachTime(std::mutex& lock, const std::string& path, std::int64_t limit, std::int32_t level,
                             const char* message)
{
    std::lock_guard<std::mutex> guard(lock);
    struct stat status {};
    const std::int64_t size = ::stat(path.c_str(), &status) == 0 ? status.st_size : 0;
    bool rotated = false;
    if (size > limit) {
        const std::string backup = path + ".bak";
        std::remove(backup.c_str());
        std::rename(path.c_str(), backup.c_str());
        rotated = true;
    }
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr) {
        return;
    }
    if (rotated) {
        std::fputs("-------------------------------------\n"
                   "Log file size above the limit. Old log file copied to backup file (.bak). New log file started.\n"
                   "-------------------------------------\n\n",
                   file);
    }
    // The calendar conversion runs for every entry, as in the plain form.
    char timestamp[65] = {};
    const tessel::platform::WallClockTime now = tessel::platform::CurrentWallClockTime();
    tessel::FormatLogTimestamp(now.seconds, now.milliseconds, timestamp, 64);
    std::fprintf(file, "[%s] [TID:%u] [%s]\n%s\n\n", timestamp, tessel::platform::CurrentThreadId(),
                 tessel::LogLevelName(level), message);
    std::fclose(file);
}

void OpenWriteClosePerEntry(benchmark::State& state)
{
    Folder();
    const std::string path = tessel::LogFilePath("Verdanta_BenchReference");
    std::mutex lock;
    for (auto _ : state) {
        AppendByOpeningEachTime(lock, path, tessel::kLogFileSizeLimit, tessel::LogLevel::Debug, kMessage);
    }
    state.counters["entries/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void LoggerKeepsTheFileOpen(benchmark::State& state)
{
    Folder();
    tessel::Logger logger("Verdanta_BenchLogger", tessel::kLogFileSizeLimit, tessel::LogLevel::Debug);
    for (auto _ : state) {
        logger.Log(tessel::LogLevel::Debug, kMessage);
    }
    state.counters["entries/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The bytes of one entry as the logger writes them, written with one
// write(2) each to a file opened for appending; the file starts again when it
// passes the size limit, as the logger's does.
void BareWritePerEntry(benchmark::State& state)
{
    Folder();
    const std::string path = tessel::LogFilePath("Verdanta_BenchBare");
    char timestamp[65] = {};
    tessel::FormatLogTimestamp(timestamp, 64);
    const std::string entry = std::string("[") + timestamp + "] [TID:" +
                              std::to_string(tessel::platform::CurrentThreadId()) + "] [Debug]\n" + kMessage + "\n\n";
    const int file = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (file < 0) {
        state.SkipWithError("cannot open the file");
        return;
    }
    std::int64_t size = 0;
    for (auto _ : state) {
        if (::write(file, entry.data(), entry.size()) != static_cast<ssize_t>(entry.size())) {
            state.SkipWithError("short write");
            break;
        }
        size += static_cast<std::int64_t>(entry.size());
        if (size > tessel::kLogFileSizeLimit) {
            if (::ftruncate(file, 0) != 0) {
                state.SkipWithError("cannot truncate");
                break;
            }
            size = 0;
        }
    }
    ::close(file);
    state.counters["entries/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BareWritePerEntry);
BENCHMARK(LoggerKeepsTheFileOpen);
BENCHMARK(OpenWriteClosePerEntry);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    tessel_bench::RatioReporter reporter({{"LoggerKeepsTheFileOpen", "BareWritePerEntry"},
                                          {"OpenWriteClosePerEntry", "BareWritePerEntry"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
