// Set-up shared by the fuzz targets: a temporary data folder for the adapter's
// files, made once per process (in memory when the system has /dev/shm) and
// removed at exit.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tessel::fuzzing {

class FuzzSite {
public:
    static FuzzSite& Get()
    {
        static FuzzSite site;
        return site;
    }

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path DataFolder() const { return root_ / "Kovane" / "Tessel"; }

private:
    FuzzSite()
    {
        // The adapter's logs and files go to memory where the system offers
        // it: a run of millions of inputs writes them often.
        std::error_code ignored;
        const std::filesystem::path memory = "/dev/shm";
        const std::filesystem::path base =
            std::filesystem::is_directory(memory, ignored) ? memory : std::filesystem::temp_directory_path();
        std::string pattern = (base / "tessel-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        root_ = pattern;
        ::setenv("PROGRAMDATA", root_.c_str(), 1);
        std::filesystem::create_directories(DataFolder());
    }
    ~FuzzSite()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    std::filesystem::path root_;
};

}  // namespace tessel::fuzzing
