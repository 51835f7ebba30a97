#pragma once
// A table of text cells, the unit of the model store.

#include <string>
#include <vector>

namespace quarvel {

/// A grid of text cells addressed as (column, row), both counted from 0; row 0 and
/// column 0 are header cells. Resizing keeps the cells inside the new size, drops the
/// others, and new cells are empty. Access outside the table throws std::out_of_range.
class TextTable {
 public:
  TextTable() = default;
  /// A table of `columns` x `rows` empty cells.
  TextTable(int columns, int rows);

  int columnCount() const { return columns_; }
  int rowCount() const { return rows_; }

  /// Resizes to `columns` x `rows`; a negative count is taken as 0.
  void resize(int columns, int rows);
  void setColumnCount(int columns) { resize(columns, rows_); }
  void setRowCount(int rows) { resize(columns_, rows); }

  /// Text of cell (column, row).
  const std::string& cell(int column, int row) const;
  /// Replaces the text of cell (column, row).
  void setCell(int column, int row, std::string text);

  bool operator==(const TextTable&) const = default;

 private:
  std::size_t index(int column, int row) const;

  int columns_ = 0;
  int rows_ = 0;
  std::vector<std::string> cells_;  // row after row
};

}  // namespace quarvel
