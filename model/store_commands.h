#pragma once
// Commands that reshape the model store as a whole.

#include <string>

#include "model/model_store.h"

namespace quarvel {

/// Largest number of cells any table of the store may have (refused beyond it, before any
/// table is resized, so that a mistyped count cannot exhaust the memory).
inline constexpr long long MaxTableCells = 1'000'000;

/// Why counts cannot describe a model (a negative count, lvatm above ndz, a table of more
/// than MaxTableCells cells), or an empty text when they can.
std::string countsProblem(long long nfreq, long long ndz, long long ndy, long long lvatm);

/// Gives the Rho TE and Phase TE tables ndy columns and nfreq+1 rows, row labels 1..nfreq in
/// column 0 and node numbers c+1 in row 0 (c = 1..ndy-1); data cells are not written.
void shapeResultTables(ModelStore& store, int nfreq, int ndy);

/// Update: gives the Rho TE and Phase TE tables the shape the counts require (ndy columns,
/// nfreq+1 rows) and writes their header cells. Does nothing unless MeshLoaded is set.
/// A count that does not convert (ConversionError) or is negative or too large (ModelError)
/// throws before any table changes.
void updateResultTables(ModelStore& store);

/// Configuration OK: converts Edit1..Edit4 (all four before any change) and refuses counts
/// that cannot describe a model (ModelError), then resizes and relabels the period,
/// thickness, width, resistivity and result tables. Data cells inside the new sizes keep
/// their texts; cells a larger size adds are empty, except that added cells of the air rows
/// 1..lvatm of the resistivity table get the air resistivity ("1.0E+013"), as the mesh
/// reader gives them.
void applyCounts(ModelStore& store);

}  // namespace quarvel
