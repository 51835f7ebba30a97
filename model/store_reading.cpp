#include "model/store_reading.h"

#include "model/errors.h"
#include "model/number_text.h"

namespace quarvel {

std::int32_t readCount(const std::string& text, const char* what, const char* name) {
  const std::int32_t value = textToInt(text, what);
  if (value < 0)
    throw ModelError("Invalid counts: " + std::string(name) + " = " + std::to_string(value) +
                     " is negative (a count cannot be)");
  return value;
}

void requireSize(const TextTable& table, const char* tableName, int columns, int rows) {
  if (table.columnCount() < columns || table.rowCount() < rows)
    throw ModelError(
        "The " + std::string(tableName) + " has " + std::to_string(table.columnCount()) + " x " +
        std::to_string(table.rowCount()) + " cells, fewer than the " + std::to_string(columns) +
        " x " + std::to_string(rows) + " its counts ask for");
}

std::string place(const char* quantity, const char* axis, int n) {
  return std::string(quantity) + ", " + axis + " " + std::to_string(n);
}

}  // namespace quarvel
