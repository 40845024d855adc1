/*
 * Frees adapter string and vector handles when their owners go, and reads their contents into
 * probe values. Bytes uses tessel2_stringCopy twice, first with no buffer to learn the size and
 * then to fill a buffer of that size. Cells walks a vector by index, asks each cell's type and
 * reads it with the matching getter. ReadName pairs a name getter with an OwnedString so the new
 * string is freed once it has been read.
 */
#include "AdapterObjects.h"

namespace tessel_probe {

OwnedString::~OwnedString()
{
    try {
        // CallForStatus ignores a failing status from the free, but Find still throws when the
        // export is missing; the catch keeps that from leaving a destructor.
        library_.CallForStatus<decltype(::tessel2_stringFree)>("tessel2_stringFree", handle_);
    } catch (...) {
        // A library without the free export leaks the string; nothing else to do.
    }
}

std::string OwnedString::Bytes() const
{
    uint32_t size = 0;
    // A null buffer asks only for the size, and BUFFER_TOO_SMALL is accepted as that answer too.
    const tessel2_status first =
        library_.CallForStatus<decltype(::tessel2_stringCopy)>("tessel2_stringCopy", handle_, nullptr, &size);
    if (first != TESSEL2_OK && first != TESSEL2_BUFFER_TOO_SMALL) {
        throw StatusError("tessel2_stringCopy", first);
    }
    std::string bytes(size, '\0');
    if (size > 0) {
        TESSEL_PROBE_CALL(library_, tessel2_stringCopy, handle_, bytes.data(), &size);
        // Keeps exactly the byte count that the second call stores back in size.
        bytes.resize(size);
    }
    return bytes;
}

OwnedVector::~OwnedVector()
{
    try {
        // Zero marks a moved-from owner, or one made without a handle, which has nothing to free.
        if (handle_ != 0) {
            library_.CallForStatus<decltype(::tessel2_vectorFree)>("tessel2_vectorFree", handle_);
        }
    } catch (...) {
        // As for strings: a library without the free export leaks the vector.
    }
}

std::vector<Cell> OwnedVector::Cells() const
{
    uint32_t length = 0;
    TESSEL_PROBE_CALL(library_, tessel2_vectorGetLength, handle_, &length);
    std::vector<Cell> cells;
    cells.reserve(length);
    for (uint32_t index = 0; index < length; ++index) {
        tessel2_value_type type = TESSEL2_VALUE_EMPTY;
        TESSEL_PROBE_CALL(library_, tessel2_vectorGetType, handle_, index, &type);
        if (type == TESSEL2_VALUE_FLOAT) {
            float value = 0;
            TESSEL_PROBE_CALL(library_, tessel2_vectorGetFloat, handle_, index, &value);
            cells.emplace_back(value);
        } else if (type == TESSEL2_VALUE_TEXT) {
            tessel2_string text = 0;
            TESSEL_PROBE_CALL(library_, tessel2_vectorGetString, handle_, index, &text);
            // The temporary OwnedString frees the text handle as soon as its bytes have been
            // copied out.
            cells.emplace_back(OwnedString(library_, text).Bytes());
        } else {
            // Every other type, empty included, becomes an empty cell.
            cells.emplace_back(std::monostate());
        }
    }
    return cells;
}

std::string ReadName(const AdapterLibrary& library, const char* exportName, std::uint32_t handle)
{
    tessel2_string name = 0;
    // The getter's type is written out rather than taken from a declaration, so any export with
    // this signature can be named.
    library.Call<tessel2_status(std::uint32_t, tessel2_string*)>(exportName, handle, &name);
    return OwnedString(library, name).Bytes();
}

}  // namespace tessel_probe
