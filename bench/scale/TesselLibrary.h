// The adapter as a host sees it: the built library loaded with dlopen and
// reached only through the exports of tessel2.h.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "tessel2.h"

namespace scale_bench {

class TesselLibrary {
public:
    TesselLibrary();
    ~TesselLibrary();
    TesselLibrary(const TesselLibrary&) = delete;
    TesselLibrary& operator=(const TesselLibrary&) = delete;

    template <class F>
    F* Export(const char* name) const
    {
        void* symbol = Symbol(name);
        return reinterpret_cast<F*>(symbol);
    }

    // Opens the connection of that configuration name; raises on any status
    // but TESSEL2_OK.
    tessel2_connection Open(const std::string& name) const;
    void Close(tessel2_connection connection) const;

    std::uint32_t NodeCount(tessel2_connection connection) const;
    // Every tag of every node, in browse order.
    std::vector<tessel2_tag> AllTags(tessel2_connection connection) const;
    std::string TagName(tessel2_tag tag) const;

    // Frees each vector handle and clears the list.
    void FreeVectors(std::vector<tessel2_vector>& vectors) const;
    // Cells of the vectors that hold a number.
    std::size_t FloatCells(const std::vector<tessel2_vector>& vectors) const;

private:
    void* Symbol(const char* name) const;

    void* library_ = nullptr;
};

#define TESSEL_EXPORT(library, name) (library).Export<decltype(name)>(#name)

// A status other than TESSEL2_OK from an export.
class ExportFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace scale_bench
