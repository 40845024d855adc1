/*
 * Loads the adapter library from TESSEL_LIBRARY_PATH with dlopen and wraps some of its exports for
 * the benchmarks, turning statuses other than TESSEL2_OK into ExportFailure. Each TESSEL_EXPORT
 * call looks the symbol up by name through Symbol and casts it to the declared type of that
 * export. The loop methods therefore resolve their exports once, before they loop. The object owns
 * the dlopen handle, and a function pointer it hands out works only until the destructor runs
 * dlclose.
 */
#include "TesselLibrary.h"

#include <dlfcn.h>

namespace scale_bench {

// RTLD_NOW resolves every undefined symbol at load, so a library with an unresolved dependency
// fails here rather than at its first call. RTLD_LOCAL keeps its symbols out of the global
// namespace.
TesselLibrary::TesselLibrary() : library_(::dlopen(TESSEL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL))
{
    if (library_ == nullptr) {
        throw std::runtime_error(std::string("dlopen: ") + ::dlerror());
    }
}

// Copying is deleted, so the handle is closed exactly once.
TesselLibrary::~TesselLibrary() { ::dlclose(library_); }

void* TesselLibrary::Symbol(const char* name) const
{
    void* symbol = ::dlsym(library_, name);
    if (symbol == nullptr) {
        throw std::runtime_error(std::string("missing export ") + name);
    }
    return symbol;
}

tessel2_connection TesselLibrary::Open(const std::string& name) const
{
    tessel2_connection connection = 0;
    const tessel2_status status = TESSEL_EXPORT(*this, tessel2_connectionOpen)(name.c_str(), &connection);
    if (status != TESSEL2_OK) {
        throw ExportFailure("tessel2_connectionOpen(" + name + ") returned " + std::to_string(status));
    }
    return connection;
}

void TesselLibrary::Close(tessel2_connection connection) const
{
    TESSEL_EXPORT(*this, tessel2_connectionClose)(connection);
}

std::uint32_t TesselLibrary::NodeCount(tessel2_connection connection) const
{
    std::uint32_t nodes = 0;
    TESSEL_EXPORT(*this, tessel2_connectionGetNumNodes)(connection, &nodes);
    return nodes;
}

std::vector<tessel2_tag> TesselLibrary::AllTags(tessel2_connection connection) const
{
    const auto getNode = TESSEL_EXPORT(*this, tessel2_connectionGetNode);
    const auto getNumTags = TESSEL_EXPORT(*this, tessel2_nodeGetNumTags);
    const auto getTag = TESSEL_EXPORT(*this, tessel2_nodeGetTag);
    std::vector<tessel2_tag> tags;
    const std::uint32_t nodes = NodeCount(connection);
    for (std::uint32_t n = 0; n < nodes; ++n) {
        tessel2_node node = 0;
        std::uint32_t count = 0;
        // Either failure stops the walk and raises with the node index, and the tags gathered so
        // far are dropped.
        if (getNode(connection, n, &node) != TESSEL2_OK || getNumTags(node, &count) != TESSEL2_OK) {
            throw ExportFailure("browsing node " + std::to_string(n) + " failed");
        }
        for (std::uint32_t t = 0; t < count; ++t) {
            tessel2_tag tag = 0;
            if (getTag(node, t, &tag) != TESSEL2_OK) {
                throw ExportFailure("tessel2_nodeGetTag failed");
            }
            tags.push_back(tag);
        }
    }
    return tags;
}

std::string TesselLibrary::TagName(tessel2_tag tag) const
{
    tessel2_string string = 0;
    if (TESSEL_EXPORT(*this, tessel2_tagGetName)(tag, &string) != TESSEL2_OK) {
        throw ExportFailure("tessel2_tagGetName failed");
    }
    std::uint32_t size = 0;
    // The size is asked for first with a null buffer, and the second call then fills a string of
    // that many characters.
    TESSEL_EXPORT(*this, tessel2_stringCopy)(string, nullptr, &size);
    std::string text(size, '\0');
    TESSEL_EXPORT(*this, tessel2_stringCopy)(string, text.data(), &size);
    TESSEL_EXPORT(*this, tessel2_stringFree)(string);
    // Trailing NULs are trimmed so that a size which counts a terminator leaves none in the
    // result. A size of 6 for "Temp1" yields "Temp1".
    while (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    return text;
}

void TesselLibrary::FreeVectors(std::vector<tessel2_vector>& vectors) const
{
    const auto vectorFree = TESSEL_EXPORT(*this, tessel2_vectorFree);
    for (const tessel2_vector vector : vectors) {
        // Zero slots are skipped. The read helpers zero their output first, so slots an export
        // left unset are passed over.
        if (vector != 0) {
            vectorFree(vector);
        }
    }
    // Clearing the list keeps a second call from freeing the same handles.
    vectors.clear();
}

std::size_t TesselLibrary::FloatCells(const std::vector<tessel2_vector>& vectors) const
{
    const auto getLength = TESSEL_EXPORT(*this, tessel2_vectorGetLength);
    const auto getType = TESSEL_EXPORT(*this, tessel2_vectorGetType);
    std::size_t cells = 0;
    for (const tessel2_vector vector : vectors) {
        std::uint32_t length = 0;
        getLength(vector, &length);
        for (std::uint32_t i = 0; i < length; ++i) {
            tessel2_value_type type = TESSEL2_VALUE_EMPTY;
            // Only cells typed TESSEL2_VALUE_FLOAT count, and a failed type query counts nothing.
            // Three vectors of 30 cells with one empty cell give 89.
            if (getType(vector, i, &type) == TESSEL2_OK && type == TESSEL2_VALUE_FLOAT) {
                ++cells;
            }
        }
    }
    return cells;
}

}  // namespace scale_bench
