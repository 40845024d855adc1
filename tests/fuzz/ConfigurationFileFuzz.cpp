// Arbitrary bytes as a configuration file: loading either succeeds or raises
// the adapter's Exception; it never crashes, hangs or reads out of bounds.

#include <cstddef>
#include <cstdint>
#include <fstream>

#include "FuzzSite.h"
#include "common/Exception.h"
#include "configuration/Configuration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto& site = tessel::fuzzing::FuzzSite::Get();
    {
        std::ofstream file(site.DataFolder() / "Verdanta_FuzzConfiguration.xml", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        tessel::Configuration configuration("Fuzz");
        // Touch what was read.
        std::size_t total = configuration.DSN().size() + configuration.UserName().size();
        for (const auto& node : configuration.AggregatedBatchNodes()) {
            total += node.AGPaths.size();
        }
        (void)total;
    } catch (const tessel::Exception&) {
    }
    return 0;
}
