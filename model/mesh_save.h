#pragma once
// Saving the model store as a mesh file that reads back: checks before the write, and what
// counts as a change since the last load or save.

#include <string>

#include "model/model_store.h"

namespace quarvel {

/// Refuses a store whose mesh file would not read back as the same model, before any file is
/// touched. Checked in the order the file is written: the counts (ConversionError for a text
/// that is no whole number, ModelError for counts the reader refuses), the shape of every table
/// against its count (the period, thickness, width, resistivity and site tables must hold
/// exactly the rows and columns the counts give them), every cell that is written (one number
/// token: not empty, no word, no inner blank; a site position a whole number; a site name one
/// line), and the elevation. Each ModelError starts "Cannot save:" and names the table, row and
/// column of the cell and its text. The air rows 1..lvatm are not written and not checked.
/// Finally the text is read back as a mesh file; a failure there is refused the same way.
void checkStoreSaves(const ModelStore& store);

/// Checks the store (checkStoreSaves), then writes it through the atomic writer to `path`;
/// on any failure `path` is left as it was and the error is thrown.
void saveCheckedMeshFile(const ModelStore& store, const std::string& path);

/// True when `a` and `b` hold the same model as a mesh file saves it: the counts, the period,
/// thickness, width and resistivity tables, the elevation, the number of sites and the working
/// site table. Results, the committed site table and MeshLoaded do not count.
bool sameSavedModel(const ModelStore& a, const ModelStore& b);

}  // namespace quarvel
