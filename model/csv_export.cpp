/*
 * Builds CSV text from a text table or from one quantity of a result set, and hands finished text
 * to the atomic file writer. Table cells pass through the field quoting; result rows hold only
 * numbers and generated names, so they are joined directly.
 */
#include "model/csv_export.h"

#include "model/atomic_file.h"
#include "model/number_text.h"
#include "model/response_tables.h"

namespace quarvel {

std::string csvField(std::string_view text) {
  std::string field(text);
  const bool formulaStart =
      !text.empty() && (text.front() == '=' || text.front() == '+' || text.front() == '-' ||
                        text.front() == '@' || text.front() == '\t' || text.front() == '\r');
  // The guard goes in before quoting, so the apostrophe ends up inside the quotes: =A1,B1 becomes
  // "'=A1,B1", while -5.2 parses as a number and stays as it is.
  if (formulaStart && !parseRealToken(text)) field.insert(0, 1, '\'');
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (char ch : field) {
    if (ch == '"') quoted += '"';
    quoted += ch;
  }
  return quoted + '"';
}

std::string textTableCsv(const TextTable& table) {
  std::string csv;
  for (int row = 0; row < table.rowCount(); ++row) {
    for (int column = 0; column < table.columnCount(); ++column) {
      if (column > 0) csv += ',';
      csv += csvField(table.cell(column, row));
    }
    csv += '\n';
  }
  return csv;
}

std::string resultTableCsv(const ResponseSet& results, Mode mode, Quantity quantity) {
  std::string csv = "period_s";
  for (int c = 1; c <= results.columnCount(); ++c)
    csv += ",node_" + std::to_string(results.nodeNumber(c));
  csv += '\n';
  // A quantity that is not held still gives the header line, so the caller receives a table
  // without rows.
  if (!results.has(mode, quantity)) return csv;
  for (int k = 1; k <= results.periodCount(); ++k) {
    if (!results.done(k)) continue;
    csv += fullPrecisionText(results.periodS(k));
    for (int c = 1; c <= results.columnCount(); ++c)
      csv += ',' + fullPrecisionText(results.value(mode, quantity, k, c));
    csv += '\n';
  }
  return csv;
}

void writeCsvFile(const std::string& path, std::string_view csv) {
  writeFileAtomically(path, csv);
}

}  // namespace quarvel
