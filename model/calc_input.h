#pragma once
// Reading the model store into the numbers a calculation needs.

#include <vector>

#include "model/model_store.h"
#include "numerics/arrays.h"
#include "numerics/forward.h"

namespace quarvel {

/// The model of the store as numbers, indexed from 1 like the numerical core.
struct CalcModel {
  int nfreq = 0;   ///< number of periods
  MeshModel mesh;  ///< counts, cell sizes and resistivities (air rows included)
  DArray periodS;  ///< periods T[1..nfreq], s
};

/// Converts Edit1..Edit4, then dy (StringGrid1 row 1), dz (StringGrid2 column 1), the
/// resistivities row by row (StringGrid3 rows 1..ndz, columns 1..ndy+1) and the periods
/// (StringGrid4 column 1), in that order. A text that does not convert throws
/// ConversionError naming the text and the cell it stands in; a negative count, or a table
/// smaller than its counts, throws ModelError before any array is sized. Checks nothing else.
CalcModel readCalcModel(const ModelStore& store);

/// Converts Edit16 and the site positions (StringGrid6 column 1, rows 1..nsite) and refuses
/// a count outside 0..12 or a position outside 2..ndy, naming the site row and position.
std::vector<int> readSiteNodes(const ModelStore& store, int ndy);

}  // namespace quarvel
