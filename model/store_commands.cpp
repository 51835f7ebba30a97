#include "model/store_commands.h"

#include <cstdint>

#include "model/errors.h"
#include "model/number_text.h"

namespace quarvel {

namespace {

struct Counts {
  std::int32_t nfreq;
  std::int32_t ndz;
  std::int32_t ndy;
  std::int32_t lvatm;
};

std::string tooLarge(const char* table, long long columns, long long rows) {
  return "the " + std::string(table) + " would have " + std::to_string(columns) + " x " +
         std::to_string(rows) + " cells, more than the " + std::to_string(MaxTableCells) +
         " a table may hold";
}

}  // namespace

std::string countsProblem(long long nfreq, long long ndz, long long ndy, long long lvatm) {
  const struct {
    const char* name;
    long long value;
  } counts[] = {{"nfreq", nfreq}, {"ndz", ndz}, {"ndy", ndy}, {"lvatm", lvatm}};
  for (const auto& count : counts)
    if (count.value < 0)
      return std::string(count.name) + " = " + std::to_string(count.value) +
             " is negative (a count cannot be)";
  if (lvatm > ndz)
    return "lvatm = " + std::to_string(lvatm) + " is above ndz = " + std::to_string(ndz) +
           " (there cannot be more air rows than rows)";
  if ((ndz + 1) * (ndy + 2) > MaxTableCells) return tooLarge("resistivity table", ndy + 2, ndz + 1);
  if ((nfreq + 1) * ndy > MaxTableCells) return tooLarge("result tables", ndy, nfreq + 1);
  if (nfreq + 1 > MaxTableCells) return tooLarge("period table", 2, nfreq + 1);
  return {};
}

void shapeResultTables(ModelStore& store, int nfreq, int ndy) {
  for (TextTable* table : {&store.StringGrid5, &store.StringGrid10}) {
    table->resize(ndy, nfreq + 1);
    if (ndy < 1) continue;  // no column 0 to label
    for (int i = 1; i <= nfreq; ++i) table->setCell(0, i, intText(i));
    for (int c = 1; c <= ndy - 1; ++c) table->setCell(c, 0, intText(c + 1));
  }
}

void updateResultTables(ModelStore& store) {
  if (!store.MeshLoaded) return;
  const std::int32_t nfreq = textToInt(store.Edit1, "number of periods");
  const std::int32_t ndy = textToInt(store.Edit3, "number of cell columns");
  if (const std::string problem = countsProblem(nfreq, 0, ndy, 0); !problem.empty())
    throw ModelError("Invalid counts: " + problem);
  shapeResultTables(store, nfreq, ndy);
}

void applyCounts(ModelStore& store) {
  // 2. Convert all four counts, and refuse counts that cannot describe a model, before any
  //    table changes.
  const Counts n{textToInt(store.Edit1, "number of periods"),
                 textToInt(store.Edit2, "number of cell rows"),
                 textToInt(store.Edit3, "number of cell columns"),
                 textToInt(store.Edit4, "number of air rows")};
  if (const std::string problem = countsProblem(n.nfreq, n.ndz, n.ndy, n.lvatm); !problem.empty())
    throw ModelError("Invalid counts: " + problem);

  // 3. Periods.
  store.StringGrid4.setRowCount(n.nfreq + 1);
  store.StringGrid4.setCell(0, 0, formatInt(n.nfreq, 3));
  for (int i = 1; i <= n.nfreq; ++i) store.StringGrid4.setCell(0, i, intText(i));

  // 4. Rows. 5. Columns. The resistivity table is resized once; the cells it gains in the
  //    air rows get the air resistivity.
  const int oldColumns = store.StringGrid3.columnCount();
  const int oldRows = store.StringGrid3.rowCount();
  store.StringGrid2.setRowCount(n.ndz + 1);
  store.StringGrid3.resize(n.ndy + 2, n.ndz + 1);
  store.StringGrid2.setCell(0, 0, formatInt(n.ndz, 3));
  for (int i = 1; i <= n.ndz; ++i) {
    store.StringGrid2.setCell(0, i, intText(i));
    store.StringGrid3.setCell(0, i, intText(i));
  }
  const std::string air = formatExp(AirResistivity, 6, 1);
  for (int i = 1; i <= n.lvatm; ++i)
    for (int j = 1; j <= n.ndy + 1; ++j)
      if (i >= oldRows || j >= oldColumns) store.StringGrid3.setCell(j, i, air);

  store.StringGrid1.setColumnCount(n.ndy + 1);
  store.StringGrid1.setCell(0, 0, formatInt(n.ndy, 3));
  for (int j = 1; j <= n.ndy; ++j) {
    store.StringGrid1.setCell(j, 0, intText(j));
    store.StringGrid3.setCell(j, 0, intText(j));
  }
  store.StringGrid3.setCell(n.ndy + 1, 0, intText(n.ndy + 1));
  shapeResultTables(store, n.nfreq, n.ndy);
}

}  // namespace quarvel
