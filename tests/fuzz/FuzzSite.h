// Set-up shared by the fuzz targets: a temporary data folder for the adapter's
// files, made once per process and removed at exit.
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
        std::string pattern = (std::filesystem::temp_directory_path() / "tessel-fuzz-XXXXXX").string();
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
