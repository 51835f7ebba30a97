#pragma once
// The files of a batch of models: the list of mesh files, the names of their result files,
// the check that a result file is complete, and the summary of a run.
//
// A batch writes, into one output folder, "<model name>.csv" for every model (the CSV of
// responseCsv) and "batch.csv", the summary. The model name is the mesh file's name without
// its ".msh"; as it names a file in the output folder, names that would leave the folder or
// clash with the summary are refused.

#include <string>
#include <string_view>
#include <vector>

#include "numerics/mesh_model.h"
#include "numerics/response_set.h"

namespace quarvel {

/// Name of the summary file in the output folder.
inline constexpr const char* BatchSummaryFileName = "batch.csv";

/// One model of a batch list.
struct BatchEntry {
  std::string path;    ///< the mesh file, relative paths resolved from the list's folder
  std::string name;    ///< the model's name: the file name without ".msh"
  std::string origin;  ///< where the list names it: "<list>, line N", or the folder
};

/// Reads a batch list: a text file of mesh-file paths, one a line (blank lines and lines
/// starting with '#' are skipped, blanks around a path are dropped; relative paths are taken
/// from the list's folder), or a folder, whose "*.msh" files are taken in name order.
/// Throws FileError when the list cannot be read and when it names no mesh file.
std::vector<BatchEntry> readBatchList(const std::string& listPath);

/// Why `name` cannot name a result file ("" when it can): empty, "." or "..", a path
/// separator or control character in it, or the summary's own name.
std::string modelNameProblem(const std::string& name);

/// Path of the result file of model `name` in folder `outDir`.
std::string resultFilePath(const std::string& outDir, const std::string& name);

/// True when `text` is a complete result file of `model` for these modes: the header, one
/// row per period and node in the order responseCsv writes them with the same period and
/// node fields, a number in every value field, and the final line end.
bool resultFileComplete(std::string_view text, const MeshModel& model,
                        const std::vector<Mode>& modes, bool tipper);

/// What became of a model in a batch run.
enum class BatchStatus {
  Pending,   ///< not finished (yet)
  Computed,  ///< computed in this run, result file written
  Skipped,   ///< its result file was already complete
  Failed,    ///< refused or failed; the message says why
};

/// Text of a status in the summary: "pending", "computed", "skipped", "failed".
const char* batchStatusText(BatchStatus status);

/// One line of the summary.
struct BatchSummaryRow {
  std::string model;
  BatchStatus status = BatchStatus::Pending;
  int periods = -1;          ///< periods of the model; -1 when not known
  long double seconds = -1;  ///< time its periods took to compute, s; -1 when none ran
  std::string message;
};

/// The summary as CSV: "model,status,periods,seconds,message", then one row per model in
/// list order; seconds with three decimals, unknown numbers empty, fields quoted where needed.
std::string batchSummaryCsv(const std::vector<BatchSummaryRow>& rows);

}  // namespace quarvel
