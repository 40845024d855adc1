// One field of the current SQLite row, read by its storage class.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace verdanta_emulator {

struct FieldValue {
    int storageClass = SQLITE_NULL;
    std::int64_t integer = 0;
    double real = 0.0;
    const unsigned char* bytes = nullptr;  // TEXT or BLOB, owned by SQLite until the next step
    size_t size = 0;

    // Reads column `index` without letting SQLite convert it in place.
    static FieldValue Read(sqlite3_stmt* stmt, int index);
};

}  // namespace verdanta_emulator
