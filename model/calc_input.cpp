/*
 * Turns the text fields and tables of a store into a numeric mesh model, and tests where its sites
 * stand. The four counts come first because they set how large the tables must be and how long the
 * arrays become; widths, heights, resistivities, periods, sites and elevation follow. The first
 * text that fails ends the conversion with an exception, so a half-filled model is not returned.
 * The site test is a separate call on the finished model, since it compares positions with ndy.
 */
#include "model/calc_input.h"

#include <cstdint>
#include <string>

#include "model/errors.h"
#include "model/number_text.h"
#include "model/store_layout.h"

namespace quarvel {

MeshModel meshModelFromStore(const ModelStore& store) {
  MeshModel m;
  // 1. Counts.
  m.nfreq = readCount(store.Edit1, "number of periods", "nfreq");
  m.ndz = readCount(store.Edit2, "number of cell rows", "ndz");
  m.ndy = readCount(store.Edit3, "number of cell columns", "ndy");
  m.lvatm = readCount(store.Edit4, "number of air rows", "lvatm");
  const int nfreq = m.nfreq;
  const int ndz = m.ndz;
  const int ndy = m.ndy;

  // 2. The arrays are no larger than the tables that feed them.
  requireSize(store.StringGrid1, "width table", ndy + 1, 2);
  requireSize(store.StringGrid2, "thickness table", 2, ndz + 1);
  requireSize(store.StringGrid3, "resistivity table", ndy + 2, ndz + 1);
  requireSize(store.StringGrid4, "period table", 2, nfreq + 1);

  // 3. Column widths, row heights, resistivities (air rows included), periods.
  m.dyM.setLength(static_cast<std::size_t>(ndy) + 1);
  // Tables and arrays are both indexed from 1. Element 0 of the array is not filled here, which is
  // why its length is the count plus one.
  for (int j = 1; j <= ndy; ++j)
    m.dyM[j] = textToFloat(store.StringGrid1.cell(j, 1), place("column width", "column", j));

  m.dzM.setLength(static_cast<std::size_t>(ndz) + 1);
  for (int i = 1; i <= ndz; ++i)
    m.dzM[i] = textToFloat(store.StringGrid2.cell(1, i), place("row thickness", "row", i));

  // Each row holds one column more than there are widths: with ndy = 3 its length is 5 and columns
  // 1 to 4 are filled.
  setLength(m.rhoOhmM, static_cast<std::size_t>(ndz) + 1, static_cast<std::size_t>(ndy) + 2);
  for (int i = 1; i <= ndz; ++i)
    for (int j = 1; j <= ndy + 1; ++j)
      m.rhoOhmM[i][j] =
          textToFloat(store.StringGrid3.cell(j, i),
                      "resistivity, row " + std::to_string(i) + ", column " + std::to_string(j));

  m.periodS.setLength(static_cast<std::size_t>(nfreq) + 1);
  for (int k = 1; k <= nfreq; ++k)
    m.periodS[k] = textToFloat(store.StringGrid4.cell(1, k), place("period", "row", k));

  // 4. Sites: node number and name of each.
  const std::int32_t nsite = textToInt(store.Edit16, "number of MT sites");
  // This must precede the table check, which uses nsite + 1 as a size.
  if (nsite < 0 || nsite > MaxSites)
    throw ModelError("Invalid site count: " + std::to_string(nsite) + " sites; there may be 0 to " +
                     std::to_string(MaxSites));
  requireSize(store.StringGrid6, "site table", 3, nsite + 1);
  for (int i = 1; i <= nsite; ++i)
    m.sites.push_back({textToInt(store.StringGrid6.cell(1, i), place("site position", "row", i)),
                       store.StringGrid6.cell(2, i)});

  // 5. Ground elevation: km in the store, m in the model.
  m.elevationM = textToFloat(store.Edit18, "elevation") * 1000.0L;
  return m;
}

void checkSitePositions(const MeshModel& model) {
  for (std::size_t i = 0; i < model.sites.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    const int position = model.sites[i].node;
    // With ndy = 40 the positions 2 and 40 pass, while 1 and 41 are refused.
    if (position < 2 || position > model.ndy)
      throw ModelError("Site " + std::to_string(row) + " (site table, row " + std::to_string(row) +
                       ") stands at node " + std::to_string(position) + ", outside the nodes 2.." +
                       std::to_string(model.ndy) + " that have results");
  }
}

}  // namespace quarvel
