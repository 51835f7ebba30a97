#include "model/response_tables.h"

#include <charconv>

#include "model/number_text.h"

namespace quarvel {

std::string resultCellText(long double value) {
  return formatFixed(value, 6, 1);
}

void showResultRow(const PeriodResult& period, ModelStore& store) {
  const ModeResponse& te = period.te;
  for (int c = 1; c < static_cast<int>(te.rhoa.length()); ++c) {
    store.StringGrid5.setCell(c, period.k, resultCellText(te.rhoa[static_cast<std::size_t>(c)]));
    store.StringGrid10.setCell(c, period.k, resultCellText(te.phase[static_cast<std::size_t>(c)]));
  }
}

std::vector<std::string> resultTableLines(const ResponseSet& results, Mode mode,
                                          Quantity quantity) {
  std::vector<std::string> lines;
  std::string header = "  k";
  for (int c = 1; c <= results.columnCount(); ++c)
    header += ' ' + formatInt(results.nodeNumber(c), 6);
  lines.push_back(header);
  for (int k = 1; k <= results.periodCount(); ++k) {
    if (!results.done(k)) break;
    std::string line = formatInt(k, 3);
    for (int c = 1; c <= results.columnCount(); ++c)
      line += ' ' + resultCellText(results.value(mode, quantity, k, c));
    lines.push_back(line);
  }
  return lines;
}

std::string fullPrecisionText(long double value) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 21);
  return std::string(buffer, result.ptr);
}

std::string responseCsv(const ResponseSet& results) {
  std::string csv = "period_s,node,rhoa_ohm_m,phase_deg\n";
  for (int k = 1; k <= results.periodCount(); ++k)
    for (int c = 1; c <= results.columnCount(); ++c)
      csv += fullPrecisionText(results.periodS(k)) + ',' + std::to_string(results.nodeNumber(c)) +
             ',' + fullPrecisionText(results.value(Mode::TE, Quantity::ApparentResistivity, k, c)) +
             ',' + fullPrecisionText(results.value(Mode::TE, Quantity::Phase, k, c)) + '\n';
  return csv;
}

}  // namespace quarvel
