/*
 * Throws ResultTooLarge before a result is built when it needs more vectors than the handle table
 * can name, or when vectors times (vector size plus cells times cell bytes) exceeds physical
 * memory; a reported memory of zero skips the second check.
 */
#include "interface/ResultSize.h"

#include "interface/HandleTable.h"
#include "common/ValueVector.h"
#include "platform/Memory.h"

namespace tessel {

void EnsureResultFits(std::uint64_t vectors, std::uint64_t cells)
{
    if (vectors > HandleTable::kMaxHandles) {
        throw ResultTooLarge();
    }
    const std::uint64_t memory = platform::PhysicalMemoryBytes();
    if (memory == 0) {
        return;
    }
    // Both factors are below 2^32, so neither product can overflow.
    const long double bytes = static_cast<long double>(vectors) *
                              (sizeof(ValueVector) + static_cast<long double>(cells) * ValueVector::kCellBytes);
    if (bytes > static_cast<long double>(memory)) {
        throw ResultTooLarge();
    }
}

}  // namespace tessel
