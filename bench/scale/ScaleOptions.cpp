/*
 * Parses the scale benchmark's own options out of argv and leaves the rest for Google Benchmark.
 * Comma lists go through Split, which drops empty items. Size lists go through Sizes, which
 * accepts only positive whole numbers and returns them sorted and without duplicates, so later
 * code can take the largest with back(). main calls FromCommandLine before benchmark::Initialize,
 * so only unclaimed arguments reach the benchmark library.
 */
#include "ScaleOptions.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace scale_bench {

namespace {

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> items;
    std::istringstream stream(text);
    // Empty items are dropped: "1,,2," gives {"1", "2"} and an empty text gives no items.
    for (std::string item; std::getline(stream, item, ',');) {
        if (!item.empty()) {
            items.push_back(item);
        }
    }
    return items;
}

std::vector<int> Sizes(const std::string& option, const std::string& text)
{
    std::vector<int> sizes;
    for (const std::string& item : Split(text)) {
        std::size_t used = 0;
        // stoi throws for text without a leading number or for a number outside int; the used
        // count catches trailing text, so "10x" is rejected here.
        const int size = std::stoi(item, &used);
        if (used != item.size() || size <= 0) {
            throw std::invalid_argument(option + ": not a positive count: " + item);
        }
        sizes.push_back(size);
    }
    if (sizes.empty()) {
        throw std::invalid_argument(option + ": no size given");
    }
    // Sorting and removing duplicates makes "5000,1250,5000" give {1250, 5000}. It is also why the
    // growth series rise and why back() is the largest size.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

}  // namespace

const char* const kScaleUsage =
    "usage: scale_bench [OPTIONS] [GOOGLE BENCHMARK OPTIONS]\n"
    "  --paths=1250,2500,5000   AG paths of the site that is opened (33 tags each)\n"
    "  --wide-tags=500,1000     tags of one offset group in the wide reads\n"
    "  --long-days=1,2          days of one-second data of 20 tags in the long reads\n"
    "  --threads=8,32           hosts reading at once (one thread is always run)\n"
    "  --connections=200        connections open at once in one process\n"
    "  --iterations=2           runs of each timed benchmark\n"
    "  --parts=open,wide,threads,connections,long   which parts to run\n"
    "  --large                  paths 1250..10000 and long days 7 and 30\n"
    "The data is generated into a temporary folder first (a month of long reads: about 10 GB).\n"
    "With VERDANTA_BENCH_POSTGRES naming a running server's socket folder, it lives there.\n"
    "Google Benchmark's own options (--benchmark_filter=...) follow; --help shows them too.\n";

// Any position counts, so "--paths=10 -h" still asks for the usage.
bool AsksForUsage(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            return true;
        }
    }
    return false;
}

// Options apply in order, so a later one wins: "--large --paths=100" runs only 100 paths. A
// value-taking key without '=' gets an empty value, which Sizes rejects.
ScaleOptions ScaleOptions::FromCommandLine(int& argc, char** argv)
{
    ScaleOptions options;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::size_t equals = argument.find('=');
        const std::string key = argument.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : argument.substr(equals + 1);
        if (key == "--paths") {
            options.paths = Sizes(key, value);
        } else if (key == "--wide-tags") {
            options.wideTags = Sizes(key, value);
        } else if (key == "--long-days") {
            options.longDays = Sizes(key, value);
        } else if (key == "--threads") {
            options.threads = Sizes(key, value);
        } else if (key == "--connections") {
            // A list is accepted here, but only its largest entry is kept.
            options.connections = Sizes(key, value).back();
        } else if (key == "--iterations") {
            options.iterations = Sizes(key, value).back();
        } else if (key == "--parts") {
            const std::vector<std::string> parts = Split(value);
            // An empty --parts= leaves no part to run; unknown names are kept but no Runs check
            // matches them.
            options.parts = std::set<std::string>(parts.begin(), parts.end());
        } else if (key == "--large") {
            options.paths = {1250, 2500, 5000, 10000};
            options.longDays = {7, 30};
        } else {
            // Unclaimed arguments are moved down behind argv[0] in their original order; argc is
            // then cut to their count, and the entries past it are left as they were.
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return options;
}

}  // namespace scale_bench
