// What a held answer of 86,400 rows x 20 float cells costs in the 32-bit
// Windows build: the rows made and handed out as the historical read makes
// and hands them out (one vector per row, rows in groups of 64 sharing one
// owner, one handle-table slot per row), measured two ways: the live bytes
// asked of the allocator (plus an 8-byte heap header per block) and the
// process's working set. Built by hand with the i686 MinGW compiler and run
// under Wine, see docs/performance.md.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "common/ValueVector.h"
#include "interface/HandleTable.h"

namespace {
// Live bytes and blocks asked of the allocator, from a size kept before each block.
std::size_t g_bytes = 0;
std::size_t g_blocks = 0;
constexpr std::size_t kPrefix = 16;
}  // namespace

void* operator new(std::size_t size)
{
    auto* p = static_cast<unsigned char*>(std::malloc(size + kPrefix));
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    *reinterpret_cast<std::size_t*>(p) = size;
    g_bytes += size;
    ++g_blocks;
    return p + kPrefix;
}
void operator delete(void* p) noexcept
{
    if (p != nullptr) {
        auto* base = static_cast<unsigned char*>(p) - kPrefix;
        g_bytes -= *reinterpret_cast<std::size_t*>(base);
        --g_blocks;
        std::free(base);
    }
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

static double PrivateBytes()
{
    HeapCompact(GetProcessHeap(), 0);
    _heapmin();
    PROCESS_MEMORY_COUNTERS_EX counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    return static_cast<double>(counters.WorkingSetSize);
}

int main()
{
    constexpr std::size_t kRows = 86400;
    constexpr std::size_t kColumns = 20;
    constexpr std::size_t kGroup = 64;
    using tessel::HandleKind;
    using tessel::HandleTable;
    using tessel::ValueVector;

    std::vector<std::uint32_t> handles;
    handles.reserve(kRows);
    const double before = PrivateBytes();
    const std::size_t bytesBefore = g_bytes;
    const std::size_t blocksBefore = g_blocks;
    {
        std::vector<ValueVector> matrix(kRows, ValueVector(kColumns));
        for (std::size_t r = 0; r < kRows; ++r) {
            for (std::size_t c = 0; c < kColumns; ++c) {
                matrix[r].SetFloat(c, static_cast<float>(r + c));
            }
        }
        for (std::size_t first = 0; first < kRows; first += kGroup) {
            const auto begin = matrix.begin() + static_cast<std::ptrdiff_t>(first);
            const auto end = matrix.begin() + static_cast<std::ptrdiff_t>(std::min(kRows, first + kGroup));
            const auto group = std::make_shared<std::vector<ValueVector>>(std::make_move_iterator(begin),
                                                                          std::make_move_iterator(end));
            for (ValueVector& row : *group) {
                handles.push_back(HandleTable::Instance().AddOwned(HandleKind::Vector,
                                                                   std::shared_ptr<ValueVector>(group, &row)));
            }
        }
        // The matrix array itself is freed here; its rows' cells live on.
    }
    const std::size_t keptBytes = g_bytes - bytesBefore;
    const std::size_t keptBlocks = g_blocks - blocksBefore;
    const double after = PrivateBytes();
    const double cells = static_cast<double>(kRows * kColumns);
    std::printf("pointer bytes %u, sizeof(ValueVector) %u, sizeof(shared_ptr<void>) %u\n",
                static_cast<unsigned>(sizeof(void*)), static_cast<unsigned>(sizeof(ValueVector)),
                static_cast<unsigned>(sizeof(std::shared_ptr<void>)));
    std::printf("asked of the allocator: %.2f bytes a cell in %zu blocks (%.2f with an 8-byte header per block)\n",
                static_cast<double>(keptBytes) / cells, keptBlocks,
                static_cast<double>(keptBytes + 8 * keptBlocks) / cells);
    std::printf("working set (with this tool's 16-byte block prefix): %.2f a cell\n", (after - before) / cells);
    for (std::uint32_t handle : handles) {
        HandleTable::Instance().Remove(HandleKind::Vector, handle);
    }
    return 0;
}
