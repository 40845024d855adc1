/*
 * Copies what the library hands out into the package's own values. String handles are copied into
 * a reusable buffer, and each vector cell is sorted by type into a ColumnBuilder, by row or by
 * column.
 */
#include "VectorCells.h"

#include "OwnedHandles.h"
#include "StatusError.h"

namespace verdanta_tessel_py {

namespace {

constexpr uint32_t kFirstCopySize = 256;

// Cells of other types are left unset, so the builder keeps NaN and no text.
void ReadCell(tessel2_vector vector, uint32_t index, ColumnBuilder& column, std::size_t row, std::string& buffer) {
    tessel2_value_type type = TESSEL2_VALUE_EMPTY;
    Check(tessel2_vectorGetType(vector, index, &type), "tessel2_vectorGetType");
    if (type == TESSEL2_VALUE_FLOAT) {
        float value = 0;
        Check(tessel2_vectorGetFloat(vector, index, &value), "tessel2_vectorGetFloat");
        column.SetFloat(row, value);
    } else if (type == TESSEL2_VALUE_TEXT) {
        column.SetText(row, CellText(vector, index, buffer));
    }
}

}  // namespace

std::string CopyString(tessel2_string string, std::string& buffer) {
    if (buffer.size() < kFirstCopySize) buffer.resize(kFirstCopySize);
    uint32_t size = static_cast<uint32_t>(buffer.size());
    // `size` goes in as the buffer's capacity and comes back as the length needed, so one resize
    // and retry suffices.
    tessel2_status status = tessel2_stringCopy(string, buffer.data(), &size);
    if (status == TESSEL2_BUFFER_TOO_SMALL) {
        buffer.resize(size);
        status = tessel2_stringCopy(string, buffer.data(), &size);
    }
    Check(status, "tessel2_stringCopy");
    // Only the first `size` bytes are kept; the buffer may be longer from earlier texts.
    return std::string(buffer.data(), size);
}

std::string CellText(tessel2_vector vector, uint32_t index, std::string& buffer) {
    OwnedString text;
    Check(tessel2_vectorGetString(vector, index, text.Out()), "tessel2_vectorGetString");
    text.Adopt();
    return CopyString(text.Get(), buffer);
}

uint32_t VectorLength(tessel2_vector vector) {
    uint32_t length = 0;
    Check(tessel2_vectorGetLength(vector, &length), "tessel2_vectorGetLength");
    return length;
}

void ReadRowCells(tessel2_vector row, std::vector<ColumnBuilder>& columns, std::size_t rowIndex,
                  std::string& buffer) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        ReadCell(row, static_cast<uint32_t>(i), columns[i], rowIndex, buffer);
}

void ReadVectorCells(tessel2_vector vector, ColumnBuilder& column, std::string& buffer) {
    for (std::size_t i = 0; i < column.Rows(); ++i) ReadCell(vector, static_cast<uint32_t>(i), column, i, buffer);
}

}  // namespace verdanta_tessel_py
