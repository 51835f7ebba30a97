#pragma once
// Small helpers of the commands that read the model store's texts as numbers.

#include <cstdint>
#include <string>

#include "model/text_table.h"

namespace quarvel {

/// Converts a count box (strict integer, `what` names it in a conversion error) and refuses a
/// negative count, naming it as `name`.
std::int32_t readCount(const std::string& text, const char* what, const char* name);

/// Refuses a table that holds fewer than `columns` x `rows` cells, the size its counts ask for.
void requireSize(const TextTable& table, const char* tableName, int columns, int rows);

/// Where a cell's value stands, for messages: place("row height", "row", 3) gives
/// "row height, row 3".
std::string place(const char* quantity, const char* axis, int n);

}  // namespace quarvel
