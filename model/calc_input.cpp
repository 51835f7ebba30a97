#include "model/calc_input.h"

#include <cstdint>
#include <string>

#include "model/errors.h"
#include "model/number_text.h"
#include "model/store_reading.h"

namespace quarvel {

CalcModel readCalcModel(const ModelStore& store) {
  CalcModel model;
  MeshModel& mesh = model.mesh;
  model.nfreq = readCount(store.Edit1, "number of periods", "nfreq");
  mesh.ndz = readCount(store.Edit2, "number of cell rows", "ndz");
  mesh.ndy = readCount(store.Edit3, "number of cell columns", "ndy");
  mesh.lvatm = readCount(store.Edit4, "number of air rows", "lvatm");
  const int nfreq = model.nfreq;
  const int ndz = mesh.ndz;
  const int ndy = mesh.ndy;

  // The arrays are no larger than the tables that feed them.
  requireSize(store.StringGrid1, "width table", ndy + 1, 2);
  requireSize(store.StringGrid2, "thickness table", 2, ndz + 1);
  requireSize(store.StringGrid3, "resistivity table", ndy + 2, ndz + 1);
  requireSize(store.StringGrid4, "period table", 2, nfreq + 1);

  mesh.dyM.setLength(static_cast<std::size_t>(ndy) + 1);
  for (int j = 1; j <= ndy; ++j)
    mesh.dyM[static_cast<std::size_t>(j)] =
        textToFloat(store.StringGrid1.cell(j, 1), place("column width", "column", j));

  mesh.dzM.setLength(static_cast<std::size_t>(ndz) + 1);
  for (int i = 1; i <= ndz; ++i)
    mesh.dzM[static_cast<std::size_t>(i)] =
        textToFloat(store.StringGrid2.cell(1, i), place("row thickness", "row", i));

  setLength(mesh.rhoOhmM, static_cast<std::size_t>(ndz) + 1, static_cast<std::size_t>(ndy) + 2);
  for (int i = 1; i <= ndz; ++i)
    for (int j = 1; j <= ndy + 1; ++j)
      mesh.rhoOhmM[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
          textToFloat(store.StringGrid3.cell(j, i),
                      "resistivity, row " + std::to_string(i) + ", column " + std::to_string(j));

  model.periodS.setLength(static_cast<std::size_t>(nfreq) + 1);
  for (int k = 1; k <= nfreq; ++k)
    model.periodS[static_cast<std::size_t>(k)] =
        textToFloat(store.StringGrid4.cell(1, k), place("period", "row", k));
  return model;
}

std::vector<int> readSiteNodes(const ModelStore& store, int ndy) {
  const std::int32_t nsite = textToInt(store.Edit16, "number of MT sites");
  if (nsite < 0 || nsite > MaxSites)
    throw ModelError("Invalid site count: " + std::to_string(nsite) + " sites; there may be 0 to " +
                     std::to_string(MaxSites));
  requireSize(store.StringGrid6, "site table", 2, nsite + 1);
  std::vector<int> nodes;
  for (int i = 1; i <= nsite; ++i) {
    const std::int32_t position =
        textToInt(store.StringGrid6.cell(1, i), place("site position", "row", i));
    if (position < 2 || position > ndy)
      throw ModelError("Site " + std::to_string(i) + " (site table, row " + std::to_string(i) +
                       ") stands at node " + std::to_string(position) + ", outside the nodes 2.." +
                       std::to_string(ndy) + " that have results");
    nodes.push_back(position);
  }
  return nodes;
}

}  // namespace quarvel
