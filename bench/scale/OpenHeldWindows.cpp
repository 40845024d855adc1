// What the 32-bit Windows DLL holds per tag once a site is open: a host of
// its own under Wine loads VerdantaTessel.dll, opens the configured
// connection once to load the driver manager and the driver, closes it, and
// opens it again between two walks of the process's heaps. The difference
// in live heap bytes (each busy block with its overhead) over the tags the
// connection offers is the figure; the driver's own memory on the Linux side
// of Wine is not in it.
//
//   i686-w64-mingw32-g++-posix -std=c++17 -O2 -Iinclude bench/scale/OpenHeldWindows.cpp -static
//       -o open-held.exe
//   scripts/wine-run open-held.exe 'Z:\path\to\VerdantaTessel.dll' CONNECTION

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tessel2.h"

namespace {

// The bytes of every busy block of every heap of the process.
unsigned long long LiveHeapBytes()
{
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    unsigned long long live = 0;
    for (HANDLE heap : heaps) {
        HeapLock(heap);
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry)) {
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) {
                live += entry.cbData + entry.cbOverhead;
            }
        }
        HeapUnlock(heap);
    }
    return live;
}

template <class Function>
Function* Export(HMODULE library, const char* name)
{
    void* symbol = reinterpret_cast<void*>(GetProcAddress(library, name));
    if (symbol == nullptr) {
        std::fprintf(stderr, "missing export %s\n", name);
        std::exit(2);
    }
    return reinterpret_cast<Function*>(symbol);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: open-held DLL CONNECTION\n");
        return 2;
    }
    HMODULE library = LoadLibraryA(argv[1]);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s (error %lu)\n", argv[1], GetLastError());
        return 2;
    }
    auto open = Export<decltype(tessel2_connectionOpen)>(library, "tessel2_connectionOpen");
    auto close = Export<decltype(tessel2_connectionClose)>(library, "tessel2_connectionClose");
    auto numNodes = Export<decltype(tessel2_connectionGetNumNodes)>(library, "tessel2_connectionGetNumNodes");
    auto getNode = Export<decltype(tessel2_connectionGetNode)>(library, "tessel2_connectionGetNode");
    auto numTags = Export<decltype(tessel2_nodeGetNumTags)>(library, "tessel2_nodeGetNumTags");

    tessel2_connection connection = 0;
    if (open(argv[2], &connection) != TESSEL2_OK) {
        std::fprintf(stderr, "the connection does not open; see its log\n");
        return 1;
    }
    close(connection);

    const unsigned long long before = LiveHeapBytes();
    const DWORD started = GetTickCount();
    if (open(argv[2], &connection) != TESSEL2_OK) {
        return 1;
    }
    const DWORD opened = GetTickCount();
    const unsigned long long after = LiveHeapBytes();
    std::uint32_t nodes = 0;
    numNodes(connection, &nodes);
    unsigned long long tags = 0;
    for (std::uint32_t n = 0; n < nodes; ++n) {
        tessel2_node node = 0;
        std::uint32_t count = 0;
        getNode(connection, n, &node);
        numTags(node, &count);
        tags += count;
    }
    std::printf("nodes %u, tags %llu, open %.2f s, held %llu bytes, %.1f bytes per tag\n", nodes, tags,
                (opened - started) / 1000.0, after - before, static_cast<double>(after - before) / tags);
    close(connection);
    return 0;
}
