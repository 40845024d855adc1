// A benchmark body whose failure ends that benchmark with its message
// instead of the program: a failed export, a driver error, a wrong count.
#pragma once

#include <benchmark/benchmark.h>

#include <exception>
#include <string>

namespace scale_bench {

template <class Body>
void Guarded(benchmark::State& state, Body&& body)
{
    try {
        body();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

}  // namespace scale_bench
