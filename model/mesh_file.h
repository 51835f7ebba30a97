#pragma once
// The mesh file: reader and writer of the model store.

#include <istream>
#include <ostream>
#include <string>

#include "model/model_store.h"

namespace quarvel {

/// Name of the file that Save As writes in the working directory.
inline constexpr const char* SaveAsFileName = "temp.msh";

/// Reads a mesh file into the store: every field and table, the result-table shapes (their
/// data cells emptied) and MeshLoaded. The file is read into a copy of the store, which
/// replaces `store` only when the whole file has been read; on any error `store` is left
/// exactly as it was and a FileError ("Invalid input: line N, <record and value> ...") says
/// where reading stopped. Counts that cannot describe a model (negative, lvatm above ndz, a
/// table beyond MaxTableCells, more than 12 sites) are refused the same way. `sourceName`
/// names the file in messages.
void readMesh(std::istream& in, ModelStore& store, const std::string& sourceName);
/// Opens `path` and reads it as readMesh does ("File not found" when it cannot be opened).
void readMeshFile(const std::string& path, ModelStore& store);

/// Writes the store as a mesh file (CR LF line ends), converting the counts as it goes.
/// Throws ConversionError for a count or elevation that does not convert, and ModelError
/// for counts the reader would refuse or a table smaller than its count.
void writeMesh(std::ostream& out, const ModelStore& store);
/// Save As: writes the store to a temporary file beside `path`, flushes it to the disk and
/// renames it over `path` only when every line has been written; on any failure the
/// temporary file is removed, `path` is left as it was, and the error (FileError with the
/// system's reason for a file that cannot be written) is thrown.
void saveMeshFile(const ModelStore& store, const std::string& path = SaveAsFileName);

}  // namespace quarvel
