// A plain C host of the library for the Python benchmark: one historical
// read of named tags (or the first tags of a node) in a single
// tessel2_connectionReadHistoricalDataEx call, every cell taken out through
// the exports into a float array, every vector freed. Prints the seconds of
// that read and extraction (open, browse and close excluded) and the peak
// resident memory; with --cells, writes the cells as float32 (row-major, NaN
// where a cell holds no number) after the timed part.
//
//   python_history_host CONNECTION START INTERVAL POINTS
//                       (--first N | --tag NODE/TAG ...) [--cells FILE]

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "HostHandles.h"
#include "tessel2.h"

using namespace python_bench;

namespace {

// The parsed command line. A zero firstTags means the tags come from tagPaths instead, because
// --first accepts only values of 1 or more.
struct Request {
    std::string connection;
    tessel2_time start = 0;
    tessel2_time interval = 0;
    std::uint32_t points = 0;
    std::uint32_t firstTags = 0;
    std::vector<std::string> tagPaths;
    std::string cellsFile;
};

// cells holds points x tags floats, row-major and pre-filled with NaN. The counters split cells by
// type, and textBytes adds up the lengths of the text that was copied out.
struct Extracted {
    std::vector<float> cells;
    std::size_t floatCells = 0;
    std::size_t textCells = 0;
    std::size_t textBytes = 0;
};

// Prints the problem and the usage line, then exits with status 2 and never returns, so callers
// can treat the call as the end of a branch.
[[noreturn]] void Usage(const std::string& problem)
{
    std::cerr << "python_history_host: " << problem << "\n"
              << "usage: python_history_host CONNECTION START INTERVAL POINTS (--first N | --tag NODE/TAG ...) "
                 "[--cells FILE]\n";
    std::exit(2);
}

// Accepts only text that is entirely a base-10 number within [low, high]. For example, "12x" fails
// because end stops at 'x', and "" fails on the first test.
long long Number(const char* text, const char* what, long long low, long long high)
{
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value < low || value > high) {
        Usage(std::string(what) + " must be a whole number from " + std::to_string(low) + " to " +
              std::to_string(high) + ", not '" + text + "'");
    }
    return value;
}

Request ParseArguments(int argc, char** argv)
{
    // The program name, CONNECTION, START, INTERVAL and POINTS make five arguments at least.
    if (argc < 5) {
        Usage("too few arguments");
    }
    Request request;
    request.connection = argv[1];
    // START and INTERVAL may be 0. POINTS must be from 1 to TESSEL2_MAX_VECTOR_LENGTH, because it
    // also sizes the cell array and the row handles.
    request.start = static_cast<tessel2_time>(Number(argv[2], "START", 0, std::numeric_limits<tessel2_time>::max()));
    request.interval =
        static_cast<tessel2_time>(Number(argv[3], "INTERVAL", 0, std::numeric_limits<tessel2_time>::max()));
    request.points = static_cast<std::uint32_t>(Number(argv[4], "POINTS", 1, TESSEL2_MAX_VECTOR_LENGTH));
    // Each option uses up the next argument as its value. --tag may repeat, while a repeated
    // --first or --cells keeps the last value.
    for (int i = 5; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            Usage(option + " needs a value");
        }
        const char* value = argv[++i];
        if (option == "--first") {
            request.firstTags = static_cast<std::uint32_t>(Number(value, "--first", 1, 1000000));
        } else if (option == "--tag") {
            request.tagPaths.push_back(value);
        } else if (option == "--cells") {
            request.cellsFile = value;
        } else {
            Usage("unknown option " + option);
        }
    }
    // The test is true when both are missing or both are given, so exactly one way of naming tags
    // must be used; for example, "--first 5 --tag N/T" gives false == false and ends in Usage.
    if ((request.firstTags == 0) == request.tagPaths.empty()) {
        Usage("give either --first N or one or more --tag NODE/TAG");
    }
    return request;
}

// The first copy, with no buffer, only asks for the size, so TESSEL2_BUFFER_TOO_SMALL is accepted
// there. The second copy fills a string of that size, and it is skipped when the size is 0.
std::string Text(tessel2_string string)
{
    std::uint32_t size = 0;
    const tessel2_status status = tessel2_stringCopy(string, nullptr, &size);
    if (status != TESSEL2_OK && status != TESSEL2_BUFFER_TOO_SMALL) {
        throw ExportFailure("tessel2_stringCopy", status);
    }
    std::string text(size, '\0');
    if (size != 0) {
        Check(tessel2_stringCopy(string, text.data(), &size), "tessel2_stringCopy");
    }
    return text;
}

// HeldString frees the library's string even when Check or Text throws.
template <typename Handle>
std::string NameOf(tessel2_status (*getName)(Handle, tessel2_string*), Handle handle, const char* function)
{
    HeldString name;
    Check(getName(handle, name.Out()), function);
    return Text(name.Get());
}

struct NodeTags {
    std::string name;
    std::vector<tessel2_tag> tags;
    std::vector<std::string> tagNames;
};

// Collects every node and tag name once, before the timed part, so later lookups by name need no
// more export calls. tags and tagNames are parallel, both indexed by t.
std::vector<NodeTags> Browse(tessel2_connection connection)
{
    std::uint32_t nodeCount = 0;
    Check(tessel2_connectionGetNumNodes(connection, &nodeCount), "tessel2_connectionGetNumNodes");
    std::vector<NodeTags> nodes(nodeCount);
    for (std::uint32_t n = 0; n < nodeCount; ++n) {
        tessel2_node node = 0;
        Check(tessel2_connectionGetNode(connection, n, &node), "tessel2_connectionGetNode");
        nodes[n].name = NameOf(tessel2_nodeGetName, node, "tessel2_nodeGetName");
        std::uint32_t tagCount = 0;
        Check(tessel2_nodeGetNumTags(node, &tagCount), "tessel2_nodeGetNumTags");
        for (std::uint32_t t = 0; t < tagCount; ++t) {
            tessel2_tag tag = 0;
            Check(tessel2_nodeGetTag(node, t, &tag), "tessel2_nodeGetTag");
            nodes[n].tags.push_back(tag);
            nodes[n].tagNames.push_back(NameOf(tessel2_tagGetName, tag, "tessel2_tagGetName"));
        }
    }
    return nodes;
}

// "NODE/TAG" splits at the first '/', as the probe and the Python package do.
tessel2_tag FindTag(const std::vector<NodeTags>& nodes, const std::string& path)
{
    const std::size_t slash = path.find('/');
    // A path with no '/', or with no node and tag of those names, falls through to the throw. Only
    // the first '/' splits, so a tag name may itself hold '/'. If several nodes share a name, the
    // first one holding the tag wins.
    if (slash != std::string::npos) {
        const std::string nodeName = path.substr(0, slash);
        const std::string tagName = path.substr(slash + 1);
        for (const NodeTags& node : nodes) {
            if (node.name != nodeName) {
                continue;
            }
            for (std::size_t t = 0; t < node.tags.size(); ++t) {
                if (node.tagNames[t] == tagName) {
                    return node.tags[t];
                }
            }
        }
    }
    throw std::runtime_error("no tag '" + path + "' in the connection");
}

// --first takes the first N tags of the first node in browse order. Otherwise the tags follow the
// order of the --tag options, and duplicates are kept.
std::vector<tessel2_tag> ChooseTags(const Request& request, const std::vector<NodeTags>& nodes)
{
    std::vector<tessel2_tag> tags;
    if (request.firstTags != 0) {
        if (nodes.empty() || nodes.front().tags.size() < request.firstTags) {
            throw std::runtime_error("the first node has fewer than " + std::to_string(request.firstTags) + " tags");
        }
        tags.assign(nodes.front().tags.begin(), nodes.front().tags.begin() + request.firstTags);
        return tags;
    }
    for (const std::string& path : request.tagPaths) {
        tags.push_back(FindTag(nodes, path));
    }
    return tags;
}

// The timed part: the read, every cell out through the exports, every vector
// freed.
Extracted ReadAndExtract(tessel2_connection connection, const std::vector<tessel2_tag>& tags, const Request& request)
{
    const std::size_t width = tags.size();
    Extracted out;
    // The NaN fill is what a cell keeps unless it holds a float, which gives the --cells file its
    // NaN for empty and text cells.
    out.cells.assign(static_cast<std::size_t>(request.points) * width, std::numeric_limits<float>::quiet_NaN());
    // One handle per point. If the read or a Check throws, the destructor frees whatever the read
    // filled.
    RowVectors rows(request.points);
    Check(tessel2_connectionReadHistoricalDataEx(connection, tags.data(), static_cast<std::uint32_t>(width),
                                                 request.start, request.interval, request.points, rows.Out()),
          "tessel2_connectionReadHistoricalDataEx");
    // rows.Size() equals request.points, so r * width stays inside cells; with 3 points and 2
    // tags, row 2 starts at cell 4 of 6.
    for (std::size_t r = 0; r < rows.Size(); ++r) {
        float* cells = out.cells.data() + r * width;
        for (std::uint32_t c = 0; c < width; ++c) {
            tessel2_value_type type = TESSEL2_VALUE_EMPTY;
            Check(tessel2_vectorGetType(rows[r], c, &type), "tessel2_vectorGetType");
            if (type == TESSEL2_VALUE_FLOAT) {
                Check(tessel2_vectorGetFloat(rows[r], c, &cells[c]), "tessel2_vectorGetFloat");
                ++out.floatCells;
            } else if (type == TESSEL2_VALUE_TEXT) {
                HeldString text;
                Check(tessel2_vectorGetString(rows[r], c, text.Out()), "tessel2_vectorGetString");
                out.textBytes += Text(text.Get()).size();
                ++out.textCells;
            }
        }
    }
    // Freeing here keeps the cost of releasing the vectors inside the timed part. The destructor
    // then finds only zero handles.
    rows.Free();
    return out;
}

// VmHWM of /proc/self/status: the peak of this process image alone. (The
// maximum that getrusage reports survives exec, so a host started from a
// large parent would report the parent's size.)
double PeakResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // The value after "VmHWM:" is in kB; strtod skips the spaces before it, and dividing
            // by 1024 gives MiB. The function returns -1 when no such line is found.
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;  // kB
        }
    }
    return -1;
}

void WriteCells(const std::string& file, const std::vector<float>& cells)
{
    // Raw float32 in the host's byte order, with no header. The reader takes the shape from the
    // printed rows and tags. The stream check also catches a file that failed to open.
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(cells.data()),
                 static_cast<std::streamsize>(cells.size() * sizeof(float)));
    if (!stream) {
        throw std::runtime_error("cannot write " + file);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Argument errors exit with status 2 through Usage, before the try. Library and lookup
    // failures below return 1.
    const Request request = ParseArguments(argc, argv);
    try {
        OpenConnection connection(request.connection);
        // Opening, browsing and choosing the tags all finish before the clock starts.
        const std::vector<tessel2_tag> tags = ChooseTags(request, Browse(connection.Get()));

        const auto started = std::chrono::steady_clock::now();
        const Extracted extracted = ReadAndExtract(connection.Get(), tags, request);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        // The cells are written after the clock stops, so file output is not timed.
        if (!request.cellsFile.empty()) {
            WriteCells(request.cellsFile, extracted.cells);
        }
        std::cout.precision(6);
        // "rows" reports the requested point count, not a count of filled rows.
        std::cout << std::fixed << "seconds " << seconds << "\nrows " << request.points << "\ntags " << tags.size()
                  << "\nfloat_cells " << extracted.floatCells << "\ntext_cells " << extracted.textCells
                  << "\npeak_rss_mb " << PeakResidentMegabytes() << "\n";
    } catch (const std::exception& error) {
        std::cerr << "python_history_host: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
