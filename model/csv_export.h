#pragma once
// Tables as CSV files for spreadsheets and other programs.
//
// Fields follow RFC 4180: a field holding a comma, a double quote or a line end is quoted,
// its quotes doubled. A text field a spreadsheet would run as a formula (one that begins
// with '=', '+', '-', '@', a tab or a CR and is not a number) gets a leading apostrophe.
// Lines end with LF.

#include <string>
#include <string_view>

#include "model/text_table.h"
#include "numerics/response_set.h"

namespace quarvel {

/// One CSV field for `text`, quoted and guarded as above.
std::string csvField(std::string_view text);

/// Every cell of `table` (its header row and column included), a line per row.
std::string textTableCsv(const TextTable& table);

/// One quantity of one mode at full precision: "period_s,node_2,...,node_<ndy>", then a row
/// per complete period.
std::string resultTableCsv(const ResponseSet& results, Mode mode, Quantity quantity);

/// Writes CSV text to `path` atomically (FileError on failure, the old file kept).
void writeCsvFile(const std::string& path, std::string_view csv);

}  // namespace quarvel
