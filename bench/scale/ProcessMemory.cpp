/*
 * Reads process memory and descriptor figures on Linux from glibc and procfs. While a PeakSampler
 * exists, a background thread samples resident size.
 */
#include "ProcessMemory.h"

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace scale_bench {

namespace {

// A "Vm...:   1234 kB" line of /proc/self/status, in bytes.
double StatusBytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // Matches the key only when a colon follows it, so a longer key with the same start does
        // not match; returns 0 when the key is absent.
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() && line[key.size()] == ':') {
            return std::stod(line.substr(key.size() + 1)) * 1024.0;
        }
    }
    return 0;
}

}  // namespace

double HeapBytesInUse()
{
    ::malloc_trim(0);
    // The heap has just been trimmed; the figure counts bytes in allocated chunks plus mmapped
    // blocks.
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    double size = 0;
    double resident = 0;
    statm >> size >> resident;
    // The second field of statm is resident pages; multiplying by the page size gives bytes.
    return resident * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

double PeakResidentBytes() { return StatusBytes("VmHWM"); }

bool ResetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    // Writing 5 resets the peak resident mark; the return value tells whether the write succeeded.
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

std::size_t OpenFileDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count > 0 ? count - 1 : 0;  // less the one this listing holds open
}

PeakSampler::PeakSampler() : peak_(ResidentBytes())
{
    thread_ = std::thread([this] {
        while (!stop_.load()) {
            const double now = ResidentBytes();
            if (now > peak_.load()) {
                peak_.store(now);
            }
            // Sampling every 5 ms can miss shorter peaks.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

PeakSampler::~PeakSampler()
{
    // Stops the loop and joins the thread before the members are destroyed.
    stop_.store(true);
    thread_.join();
}

}  // namespace scale_bench
