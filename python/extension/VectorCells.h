// Reading what the library handed out: the bytes of a string handle, and the
// cells of a value vector into column builders.
#pragma once

#include "ColumnBuilder.h"
#include "tessel2.h"

#include <string>
#include <vector>

namespace verdanta_tessel_py {

// The bytes of the string, zero bytes included. `buffer` is reused between
// calls, so that most texts need one copy call.
std::string CopyString(tessel2_string string, std::string& buffer);

// Cell i of `row` goes into row `rowIndex` of columns[i], for every column.
void ReadRowCells(tessel2_vector row, std::vector<ColumnBuilder>& columns, std::size_t rowIndex,
                  std::string& buffer);

// Cell i of `vector` goes into row i of `column` (one builder per vector).
void ReadVectorCells(tessel2_vector vector, ColumnBuilder& column, std::string& buffer);

// The number of cells of the vector.
uint32_t VectorLength(tessel2_vector vector);

// The text of one cell, or an empty text when it holds none.
std::string CellText(tessel2_vector vector, uint32_t index, std::string& buffer);

}  // namespace verdanta_tessel_py
