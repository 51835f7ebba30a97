#pragma once
// A calculation's results as the texts the window's tables and the command-line tools show.

#include <string>
#include <vector>

#include "model/model_store.h"
#include "numerics/pipeline.h"
#include "numerics/response_set.h"

namespace quarvel {

/// A result cell: "%6.1f" (59.26 gives "  59.3").
std::string resultCellText(long double value);

/// Writes the TE results of one period into row k of the Rho TE and Phase TE tables (node
/// columns 1..ndy-1), which must already have their shape.
void showResultRow(const PeriodResult& period, ModelStore& store);

/// One result table as text lines: a header of node numbers ("  k      2      3 ..."), then
/// a row per period (its number in "%3d", then every node's "%6.1f" cell).
std::vector<std::string> resultTableLines(const ResponseSet& results, Mode mode, Quantity quantity);

/// A value with every digit a long double holds ("%.21Lg").
std::string fullPrecisionText(long double value);

/// Every value as CSV, a row per period and node column: "period_s,node,rhoa_ohm_m,
/// phase_deg" with full precision.
std::string responseCsv(const ResponseSet& results);

}  // namespace quarvel
