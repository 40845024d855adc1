// The frame of every entry point: find the handle, clear the driver's own
// diagnostics, run the body, turn a failure of the driver itself into a
// diagnostic record and SQL_ERROR. No exception leaves the driver.
#pragma once

#include "ForwardHandles.h"

#include <new>

namespace verdanta_forward {

template <class T, class Body>
SQLRETURN Forwarded(SQLHANDLE handle, Body&& body) {
    T* object = HandleRegistry::Instance().Find<T>(handle);
    if (!object) return SQL_INVALID_HANDLE;
    object->ClearDiagnostics();
    try {
        return body(*object);
    } catch (const verdanta_emulator::OdbcError& error) {
        object->AddDiagnostic(error.SqlState(), error.what());
    } catch (const std::bad_alloc&) {
        object->AddDiagnostic("HY001", "Memory allocation error");
    } catch (const std::exception& error) {
        object->AddDiagnostic("HY000", std::string("General error: ") + error.what());
    }
    return SQL_ERROR;
}

// Text arguments arrive with a length or SQL_NTS.
inline std::string TextArgument(const SQLCHAR* text, SQLINTEGER length) {
    if (!text) return std::string();
    if (length == SQL_NTS) return std::string(reinterpret_cast<const char*>(text));
    if (length < 0) return std::string();
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
}

// Copies text into a caller's buffer; true when it was cut short.
template <class LengthType>
bool CopyText(const std::string& text, SQLCHAR* buffer, SQLINTEGER capacity, LengthType* length) {
    if (length) *length = static_cast<LengthType>(text.size());
    if (!buffer || capacity <= 0) return !text.empty();
    const size_t n = std::min(static_cast<size_t>(capacity) - 1, text.size());
    std::copy(text.begin(), text.begin() + static_cast<long>(n), buffer);
    buffer[n] = '\0';
    return n < text.size();
}

}  // namespace verdanta_forward
