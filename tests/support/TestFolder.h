#pragma once

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tessel::testing {

// A fresh temporary folder, removed with everything in it at the end.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
#ifdef _WIN32
        std::random_device seed;
        std::mt19937_64 numbers(seed());
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            std::filesystem::path candidate =
                std::filesystem::temp_directory_path() / ("tessel-test-" + std::to_string(numbers() % 1000000000));
            if (std::filesystem::create_directory(candidate)) {
                path_ = candidate;
            }
        }
        if (path_.empty()) {
            std::abort();
        }
#else
        std::string pattern = (std::filesystem::temp_directory_path() / "tessel-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path_ = pattern;
#endif
    }
    ~TemporaryFolder()
    {
#ifdef _WIN32
        // remove_all can loop for ever under Wine when a file inside is still
        // open (the adapter keeps its default log open): list everything
        // first, then remove deepest first, once each.
        std::vector<std::filesystem::path> entries;
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            entries.push_back(it->path());
        }
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            std::filesystem::remove(*entry, ignored);
        }
        std::filesystem::remove(path_, ignored);
#else
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
#endif
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sets an environment variable for the lifetime of the object and restores
// the earlier value afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name))
    {
        if (const char* old = std::getenv(name_.c_str())) {
            old_ = old;
            hadOld_ = true;
        }
        Set(name_, value);
    }
    ~ScopedEnvironment()
    {
        if (hadOld_) {
            Set(name_, old_);
        } else {
            Unset(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    static void Set(const std::string& name, const std::string& value)
    {
#ifdef _WIN32
        ::_putenv_s(name.c_str(), value.c_str());
#else
        ::setenv(name.c_str(), value.c_str(), 1);
#endif
    }
    static void Unset(const std::string& name)
    {
#ifdef _WIN32
        ::_putenv_s(name.c_str(), "");
#else
        ::unsetenv(name.c_str());
#endif
    }

private:
    std::string name_;
    std::string old_;
    bool hadOld_ = false;
};

// The machine-wide folder pointed at a fresh folder, so the adapter's data
// folder is <temporary>/Kovane/Tessel. Off Windows that is PROGRAMDATA. On
// Windows the machine's common application-data folder is asked for, which
// no standard variable moves; the Wine prefix of the tests names it
// %TESSEL_PROGRAMDATA% in its registry (scripts/wine-prefix).
#ifdef _WIN32
inline constexpr char kMachineFolderVariable[] = "TESSEL_PROGRAMDATA";
#else
inline constexpr char kMachineFolderVariable[] = "PROGRAMDATA";
#endif

class TemporaryDataFolder {
public:
    TemporaryDataFolder() : environment_(kMachineFolderVariable, root_.Path().string()) {}

    std::filesystem::path Root() const { return root_.Path(); }
    std::filesystem::path Folder() const { return root_.Path() / "Kovane" / "Tessel"; }
    std::filesystem::path DefaultLog() const { return Folder() / "VerdantaTesselLog.log"; }

private:
    TemporaryFolder root_;
    ScopedEnvironment environment_;
};

// Makes the C library read TZ again after it changed.
inline void RereadTimeZone()
{
#ifdef _WIN32
    ::_tzset();
#else
    ::tzset();
#endif
}

// TZ set for one test, with the C library told of the change and, at the
// end, of the earlier zone again.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : environment_("TZ", zone) { RereadTimeZone(); }

private:
    // Destroyed after environment_ has put the earlier TZ back.
    struct RereadAtEnd {
        ~RereadAtEnd() { RereadTimeZone(); }
    };
    RereadAtEnd rereadAtEnd_;
    ScopedEnvironment environment_;
};

// Local time is UTC for this process from now on.
inline void UseUtcTimeZone()
{
    ScopedEnvironment::Set("TZ", "UTC0");
    RereadTimeZone();
}

// The bytes of a file exactly as they are on disk.
inline std::string ReadRawFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file that the adapter writes as text (log and configuration files), read
// back as text: on Windows its lines end in CR LF on disk, and they come
// back as "\n" here, as the text-mode streams of the platform read them.
inline std::string ReadFile(const std::filesystem::path& path)
{
#ifdef _WIN32
    std::ifstream in(path);
#else
    std::ifstream in(path, std::ios::binary);
#endif
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

}  // namespace tessel::testing
