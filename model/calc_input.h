#pragma once
// The model of the store's texts as numbers, for a calculation.

#include "model/model_store.h"
#include "numerics/mesh_model.h"

namespace quarvel {

/// Converts Edit1..Edit4, then dy (StringGrid1 row 1), dz (StringGrid2 column 1), the
/// resistivities row by row (StringGrid3 rows 1..ndz, columns 1..ndy+1), the periods
/// (StringGrid4 column 1), the sites (Edit16, then StringGrid6: position and name of rows
/// 1..nsite) and the elevation (Edit18, km), in that order. A text that does not convert
/// throws ConversionError naming the text and the cell it stands in; a negative count, a
/// site count outside 0..12 or a table smaller than its counts throws ModelError before
/// any array is sized. Checks nothing else (see checkMeshModel and checkSitePositions).
MeshModel meshModelFromStore(const ModelStore& store);

/// Refuses a site that stands outside the nodes 2..ndy that have results, naming the site's
/// row in the site table and its position (ModelError).
void checkSitePositions(const MeshModel& model);

}  // namespace quarvel
