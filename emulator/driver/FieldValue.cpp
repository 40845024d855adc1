/*
 * Captures one column of the current row into a FieldValue by its storage class, using only the
 * accessor for that class so SQLite never converts the stored value.
 */
#include "FieldValue.h"

namespace verdanta_emulator {

FieldValue FieldValue::Read(sqlite3_stmt* stmt, int index) {
    FieldValue value;
    value.storageClass = sqlite3_column_type(stmt, index);
    switch (value.storageClass) {
    case SQLITE_INTEGER: value.integer = sqlite3_column_int64(stmt, index); break;
    case SQLITE_FLOAT: value.real = sqlite3_column_double(stmt, index); break;
    case SQLITE_TEXT:
        value.bytes = sqlite3_column_text(stmt, index);
        // The length is read after the text pointer, the order SQLite advises so the count matches
        // the text returned.
        value.size = static_cast<size_t>(sqlite3_column_bytes(stmt, index));
        break;
    case SQLITE_BLOB:
        value.bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, index));
        value.size = static_cast<size_t>(sqlite3_column_bytes(stmt, index));
        break;
    default: break;
    }
    return value;
}

}  // namespace verdanta_emulator
