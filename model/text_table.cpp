#include "model/text_table.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace quarvel {

TextTable::TextTable(int columns, int rows) {
  resize(columns, rows);
}

void TextTable::resize(int columns, int rows) {
  columns = std::max(columns, 0);
  rows = std::max(rows, 0);
  if (columns == columns_ && rows == rows_) return;
  std::vector<std::string> cells(static_cast<std::size_t>(columns) *
                                 static_cast<std::size_t>(rows));
  const int keepColumns = std::min(columns, columns_);
  const int keepRows = std::min(rows, rows_);
  for (int r = 0; r < keepRows; ++r)
    for (int c = 0; c < keepColumns; ++c)
      cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) +
            static_cast<std::size_t>(c)] = std::move(cells_[index(c, r)]);
  cells_ = std::move(cells);
  columns_ = columns;
  rows_ = rows;
}

std::size_t TextTable::index(int column, int row) const {
  if (column < 0 || row < 0 || column >= columns_ || row >= rows_)
    throw std::out_of_range("Grid index out of range: cell (" + std::to_string(column) + ", " +
                            std::to_string(row) + ") of a table with " + std::to_string(columns_) +
                            " columns and " + std::to_string(rows_) + " rows");
  return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
         static_cast<std::size_t>(column);
}

const std::string& TextTable::cell(int column, int row) const {
  return cells_[index(column, row)];
}

void TextTable::setCell(int column, int row, std::string text) {
  cells_[index(column, row)] = std::move(text);
}

}  // namespace quarvel
