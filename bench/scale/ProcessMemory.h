// What this process holds: heap bytes in use as the allocator counts them,
// resident memory, its peak, and open file descriptors. Linux only, as the
// benchmarks are.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace scale_bench {

// Bytes handed out by malloc and not yet freed, over every arena and the
// separately mapped large blocks (mallinfo2), after free pages went back.
double HeapBytesInUse();

// Resident set size now (VmRSS) and its peak since the last ResetPeakResident
// (VmHWM), in bytes.
double ResidentBytes();
double PeakResidentBytes();

// Starts a new peak (writing 5 to /proc/self/clear_refs); false when the
// kernel refuses, in which case only a PeakSampler sees the peak.
bool ResetPeakResident();

// Entries of /proc/self/fd.
std::size_t OpenFileDescriptors();

// Samples the resident set size every few milliseconds on a thread of its
// own, for the peak of one stretch of work even where VmHWM cannot be reset.
class PeakSampler {
public:
    PeakSampler();
    ~PeakSampler();
    PeakSampler(const PeakSampler&) = delete;
    PeakSampler& operator=(const PeakSampler&) = delete;

    double PeakBytes() const { return peak_.load(); }

private:
    std::atomic<bool> stop_ {false};
    std::atomic<double> peak_ {0};
    std::thread thread_;
};

}  // namespace scale_bench
