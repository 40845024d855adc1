/*
 * Turns an adapter status code into text. StatusError builds its message from the export's name,
 * the number, StatusName and StatusMeaning, and keeps the name and code. Both lookups fall back to
 * a generic text for any code outside the five known ones.
 */
#include "StatusText.h"

#include "ProbeError.h"
#include "tessel2.h"

namespace tessel_probe {

// The base is built first, so exportName is read for the message before it is moved into
// exportName_. The message reads like "X returned N (TESSEL2_FAILED): the operation failed; ...".
StatusError::StatusError(std::string exportName, std::uint32_t status)
    : ProbeError(exportName + " returned " + std::to_string(status) + " (" + StatusName(status) +
                 "): " + StatusMeaning(status)),
      exportName_(std::move(exportName)),
      status_(status)
{
}

std::string StatusName(std::uint32_t status)
{
    switch (status) {
    case TESSEL2_OK: return "TESSEL2_OK";
    case TESSEL2_FAILED: return "TESSEL2_FAILED";
    case TESSEL2_INVALID_ARGUMENT: return "TESSEL2_INVALID_ARGUMENT";
    case TESSEL2_NOT_SUPPORTED: return "TESSEL2_NOT_SUPPORTED";
    case TESSEL2_BUFFER_TOO_SMALL: return "TESSEL2_BUFFER_TOO_SMALL";
    default: return "unknown status " + std::to_string(status);
    }
}

std::string StatusMeaning(std::uint32_t status)
{
    switch (status) {
    case TESSEL2_OK: return "success.";
    case TESSEL2_FAILED:
        return "the operation failed; the adapter logs its cause, which follows when a log holds it.";
    case TESSEL2_INVALID_ARGUMENT:
        return "the adapter refused an argument (a name it cannot use, a zero, stale or foreign handle, an "
               "index out of range, a negative time, or an end before a start).";
    case TESSEL2_NOT_SUPPORTED: return "the adapter does not support this operation.";
    case TESSEL2_BUFFER_TOO_SMALL: return "the buffer given to the adapter was too small.";
    default: return "tessel2.h defines no such code; the library may not match this probe.";
    }
}

}  // namespace tessel_probe
