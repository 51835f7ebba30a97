#pragma once
// Sparse LU factors of a complex matrix in double precision, computed by UMFPACK.
//
// The matrix comes in compressed-column form with 0-based indices: column j holds the rows
// rowIndex[columnStart[j] .. columnStart[j+1]-1], and the values come in the same order as
// interleaved real and imaginary parts. The symbolic analysis (the fill-reducing order and
// the memory plan) depends on the pattern alone, so it is kept while the pattern stays the
// same and every numeric factorisation reuses it. The analysis uses UMFPACK's symmetric
// strategy: an AMD order of the pattern of A + A^T, with pivots taken from the diagonal
// unless one is far smaller than the largest candidate of its column.
//
// UMFPACK keeps no state between calls outside its Symbolic and Numeric objects, so separate
// instances may work on separate threads at once; one instance serves one thread at a time.
// Its memory comes through the allocation hooks of SuiteSparse, which this unit sets once,
// before its first call: the large blocks a factorisation frees are kept by the instance and
// given to its next factorisation, so that the pages are not handed back to the system and
// zeroed again for every period (on a virtual machine that costs more than the arithmetic).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quarvel {

/// The pattern of a square sparse matrix in compressed-column form, indices from 0.
struct CompressedColumns {
  std::int64_t order = 0;                 ///< number of rows and columns
  std::vector<std::int64_t> columnStart;  ///< order+1 offsets into rowIndex
  std::vector<std::int64_t> rowIndex;     ///< row of every stored entry, column by column

  bool operator==(const CompressedColumns&) const = default;
};

/// LU factors of a complex matrix in double precision, with the analysis of its pattern
/// kept for the next matrix of the same pattern.
class SparseLuFactors {
 public:
  SparseLuFactors();
  ~SparseLuFactors();
  SparseLuFactors(const SparseLuFactors&) = delete;
  SparseLuFactors& operator=(const SparseLuFactors&) = delete;

  /// Analyses `pattern` unless it is the pattern analysed last. `values` (interleaved, one
  /// pair per entry) may be null. Returns false, with the reason in failure(), when the
  /// library refuses.
  bool analyse(const CompressedColumns& pattern, const double* values);
  /// True once a pattern has been analysed.
  bool analysed() const;
  /// Memory the factorisation of a matrix of this pattern and its solves take, in bytes,
  /// as AMD (the ordering the analysis uses) predicts the factors from the pattern alone:
  /// every entry of L and U a complex value and an index, the largest frontal matrix twice,
  /// and the workspace of the analysis and of the solves. 0 when AMD refuses the pattern.
  static long double predictedBytes(const CompressedColumns& pattern);

  /// Factorises the analysed pattern with `values` (interleaved, one pair per entry; the
  /// array must stay unchanged until the next factorisation). Returns false, with the reason
  /// in failure(), when the matrix is singular in double precision or the library fails.
  bool factorise(const double* values);
  /// Solves A x = b with the factors of the last successful factorisation; b and x hold
  /// order interleaved pairs each and must not overlap.
  void solve(const double* b, double* x);

  /// Why the last analysis or factorisation failed, as a phrase: "the matrix is singular
  /// in double precision", "the library ran out of memory", ...
  const std::string& failure() const { return failure_; }

 private:
  struct Library;
  std::unique_ptr<Library> library_;
  CompressedColumns pattern_;
  std::string failure_;
};

}  // namespace quarvel
