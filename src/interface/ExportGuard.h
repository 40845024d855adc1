#pragma once

#include <exception>
#include <new>

#include "common/Exception.h"
#include "logging/Logger.h"
#include "tessel2.h"

namespace tessel {

// Runs the work of an export so that no failure leaves it: anything raised
// becomes TESSEL2_FAILED after one line in the default log file.
template <class Work>
tessel2_status RunGuarded(const char* failureLine, Work&& work) noexcept
{
    try {
        return work();
    } catch (const Exception&) {
    } catch (const std::exception&) {
    } catch (...) {
    }
    LogToDefaultFile(LogLevel::Error, failureLine, "Verdanta");
    return TESSEL2_FAILED;
}

}  // namespace tessel
