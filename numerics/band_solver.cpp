#include "numerics/band_solver.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "numerics/complex.h"
#include "numerics/fp_fault.h"
#include "numerics/lu_solver.h"
#include "numerics/mt1de.h"
#include "numerics/te_field.h"

namespace quarvel {

namespace {

// Size of a coefficient for the pivot choice: |re| + |im|, which needs no square root and
// neither overflows nor underflows where the modulus would not.
inline long double magnitude(const complex& v) {
  return std::fabs(v.re) + std::fabs(v.im);
}

// Unknowns are checked every this many rows for a request to stop.
constexpr int CancelInterval = 64;

// Refuses a system whose shape does not match its arrays, before anything is solved.
void checkShape(const PentaBandSystem& s) {
  const auto need = static_cast<std::size_t>(s.M) + 1;
  std::string problem;
  if (s.M < 1)
    problem = "its order is " + std::to_string(s.M);
  else if (s.far < 2)
    problem = "its outer diagonals are at distance " + std::to_string(s.far);
  else if (s.centre.length() < need || s.below.length() < need || s.above.length() < need ||
           s.left.length() < need || s.right.length() < need || s.b.length() < need)
    problem = "its arrays are shorter than its order " + std::to_string(s.M);
  if (!problem.empty()) throw NumericsError("The band system cannot be solved: " + problem);
}

// The elimination window: the rows of unknowns j..j+kl while column j is eliminated. The
// row at position p lives in slot p mod (kl+1) and holds columns p-kl .. p+2kl, which covers
// every column it can reach before it leaves the window.
class BandWindow {
 public:
  explicit BandWindow(int kl) : kl_(kl), slots_(kl + 1), width_(3 * kl + 1) {
    cells_.resize(static_cast<std::size_t>(slots_) * static_cast<std::size_t>(width_));
    reach_.resize(static_cast<std::size_t>(slots_));
    scale_.resize(static_cast<std::size_t>(slots_));
    rhs_.resize(static_cast<std::size_t>(slots_));
  }

  /// Coefficient of column c in the row at position p.
  complex* at(int p, int c) {
    return cells_.data() + static_cast<std::size_t>(slot(p)) * width_ + (c - p + kl_);
  }
  int& reach(int p) { return reach_[static_cast<std::size_t>(slot(p))]; }
  long double& scale(int p) { return scale_[static_cast<std::size_t>(slot(p))]; }
  complex& rhs(int p) { return rhs_[static_cast<std::size_t>(slot(p))]; }

  /// Puts equation p of the system into its slot.
  void load(const PentaBandSystem& s, int p, long double rowScale) {
    complex* row = cells_.data() + static_cast<std::size_t>(slot(p)) * width_;
    std::fill(row, row + width_, complex{0, 0});
    int last = p;
    if (p - s.far >= 1) *at(p, p - s.far) = s.left[p];
    if (p >= 2) *at(p, p - 1) = s.below[p];
    *at(p, p) = s.centre[p];
    if (p + 1 <= s.M) {
      *at(p, p + 1) = s.above[p];
      last = p + 1;
    }
    if (p + s.far <= s.M) {
      *at(p, p + s.far) = s.right[p];
      last = p + s.far;
    }
    reach(p) = last;
    scale(p) = rowScale;
    rhs(p) = s.b[p];
  }

  /// Exchanges the rows at positions j and p (p > j) from column j on.
  void exchange(int j, int p) {
    const int end = std::max(reach(j), reach(p));
    std::swap_ranges(at(j, j), at(j, end) + 1, at(p, j));
    std::swap(reach(j), reach(p));
    std::swap(scale(j), scale(p));
    std::swap(rhs(j), rhs(p));
  }

 private:
  int slot(int p) const { return p % slots_; }

  int kl_;
  int slots_;
  int width_;
  std::vector<complex> cells_;
  std::vector<int> reach_;
  std::vector<long double> scale_;
  std::vector<complex> rhs_;
};

}  // namespace

void resetPentaBandSystem(PentaBandSystem& system, int M, int far) {
  system.M = M;
  system.far = far;
  const auto size = static_cast<std::size_t>(std::max(M, 0)) + 1;
  for (CArray* a :
       {&system.centre, &system.below, &system.above, &system.left, &system.right, &system.b}) {
    a->setLength(size);
    std::fill(a->data(), a->data() + size, complex{0, 0});
  }
}

CArray solveBandSystem(const PentaBandSystem& system, const CancelCheck& cancel) {
  FpFaultScope faults;
  checkShape(system);
  const int M = system.M;
  const int kl = std::min(system.far, std::max(M - 1, 1));

  // 1. Scale of every equation: the reciprocal of its largest coefficient magnitude. An equation
  // without a non-zero coefficient makes the system singular; a coefficient that is not a
  // finite number is a fault of whatever produced it.
  std::vector<long double> rowScale(static_cast<std::size_t>(M) + 1);
  for (int k = 1; k <= M; ++k) {
    const complex entries[] = {
        k - system.far >= 1 ? system.left[k] : complex{0, 0},
        k >= 2 ? system.below[k] : complex{0, 0},
        system.centre[k],
        k + 1 <= M ? system.above[k] : complex{0, 0},
        k + system.far <= M ? system.right[k] : complex{0, 0},
        system.b[k],
    };
    long double big = 0;
    for (const complex& v : entries) {
      if (!std::isfinite(v.re) || !std::isfinite(v.im))
        throw FloatingPointError("Invalid floating point operation");
    }
    for (int e = 0; e < 5; ++e) big = std::max(big, magnitude(entries[e]));
    if (big == 0)
      throw SingularMatrixError("The linear system is singular: equation " + std::to_string(k) +
                                " has no non-zero coefficient");
    rowScale[static_cast<std::size_t>(k)] = 1 / big;
  }
  faults.check();

  // 2. Elimination, column by column. The rows of the upper triangle are kept as far as
  // they reach: kl+1 coefficients while no rows are exchanged, up to 2kl+1 after exchanges.
  BandWindow window(kl);
  std::vector<complex> upper;
  upper.reserve(static_cast<std::size_t>(M) * static_cast<std::size_t>(kl + 1));
  std::vector<std::size_t> upperStart(static_cast<std::size_t>(M) + 1);
  std::vector<int> upperReach(static_cast<std::size_t>(M) + 1);
  CArray y(static_cast<std::size_t>(M) + 1);
  for (int p = 1; p <= std::min(kl + 1, M); ++p)
    window.load(system, p, rowScale[static_cast<std::size_t>(p)]);

  for (int j = 1; j <= M; ++j) {
    if (cancel && j % CancelInterval == 0 && cancel()) throw SolveCancelled();
    const int last = std::min(j + kl, M);

    // 2.1 Pivot: the largest scaled magnitude in column j; on a tie the upper row stays.
    // Should every scaled size underflow to zero, the largest plain magnitude decides.
    long double best = 0;
    long double bestPlain = 0;
    int pivotRow = j;
    int plainRow = j;
    for (int p = j; p <= last; ++p) {
      const long double plain = magnitude(*window.at(p, j));
      const long double scaled = plain * window.scale(p);
      if (scaled > best) {
        best = scaled;
        pivotRow = p;
      }
      if (plain > bestPlain) {
        bestPlain = plain;
        plainRow = p;
      }
    }
    if (!(bestPlain > 0)) {
      faults.check();  // a NaN from an earlier fault is reported as that fault
      throw SingularMatrixError("The linear system is singular: no non-zero pivot for unknown " +
                                std::to_string(j));
    }
    if (best == 0) pivotRow = plainRow;
    if (pivotRow != j) window.exchange(j, pivotRow);

    // 2.2 Eliminate column j from the rows below, and from their right-hand sides.
    const complex pivot = *window.at(j, j);
    const int end = window.reach(j);
    const int n = end - j;
    const complex* pivotTail = window.at(j, j + 1);
    const complex pivotRhs = window.rhs(j);
    for (int p = j + 1; p <= last; ++p) {
      complex* row = window.at(p, j);
      if (row->re == 0 && row->im == 0) continue;
      const complex l = cdiv(*row, pivot);
      const long double lr = l.re;
      const long double li = l.im;
      complex* tail = row + 1;
      // row = row - l * pivot row, as csub(row, cmul(l, pivot row)) forms it.
      for (int t = 0; t < n; ++t) {
        const long double pr = pivotTail[t].re;
        const long double pi = pivotTail[t].im;
        tail[t].re = tail[t].re - (lr * pr - li * pi);
        tail[t].im = tail[t].im - (lr * pi + li * pr);
      }
      if (window.reach(p) < end) window.reach(p) = end;
      window.rhs(p) = csub(window.rhs(p), cmul(l, pivotRhs));
    }

    // 2.3 Row j is final: keep it, and move the next equation into the freed slot.
    upperStart[static_cast<std::size_t>(j)] = upper.size();
    upperReach[static_cast<std::size_t>(j)] = end;
    upper.insert(upper.end(), window.at(j, j), window.at(j, end) + 1);
    y[static_cast<std::size_t>(j)] = pivotRhs;
    if (j + kl + 1 <= M)
      window.load(system, j + kl + 1, rowScale[static_cast<std::size_t>(j + kl + 1)]);
  }
  faults.check();

  // 3. Back substitution, each sum formed from left to right as csub(s, cmul(u, x)).
  CArray x(static_cast<std::size_t>(M) + 1);
  complex* xs = x.data();
  for (int i = M; i >= 1; --i) {
    const complex* u = upper.data() + upperStart[static_cast<std::size_t>(i)];
    const int end = upperReach[static_cast<std::size_t>(i)];
    long double sr = y[static_cast<std::size_t>(i)].re;
    long double si = y[static_cast<std::size_t>(i)].im;
    for (int c = i + 1; c <= end; ++c) {
      const complex uv = u[c - i];
      const complex xv = xs[c];
      sr = sr - (uv.re * xv.re - uv.im * xv.im);
      si = si - (uv.re * xv.im + uv.im * xv.re);
    }
    xs[i] = cdiv(complex{sr, si}, u[0]);
  }

  // 4. Parts below Tiny become 0, as the dense solver flushes its real unknowns.
  for (int i = 1; i <= M; ++i) {
    if (Tiny > std::fabs(xs[i].re)) xs[i].re = 0;
    if (Tiny > std::fabs(xs[i].im)) xs[i].im = 0;
  }
  faults.check();
  return x;
}

void assembleTEBandSystem(DDArray& rho, DArray& dy, DArray& dz, int ndz, int ndy, long double wmu,
                          CCArray& stencil, PentaBandSystem& system) {
  const int rows = ndz - 2;
  const int M = rows * (ndy - 1);
  setLength(stencil, static_cast<std::size_t>(M) + 1, StencilRight + 1);
  resetPentaBandSystem(system, M, rows);

  // Couplings of every interior node, formed exactly as for the dense matrix: reciprocals
  // first, then the products; the sums in the same order.
  for (int c = 1; c <= ndy - 1; ++c) {
    for (int r = 1; r <= rows; ++r) {
      const long double hy = (dy[c] + dy[c + 1]) / 2.0;
      const long double hz = (dz[r] + dz[r + 1]) / 2.0;
      const long double up = hy * (1 / dz[r]);
      const long double down = hy * (1 / dz[r + 1]);
      const long double left = hz * (1 / dy[c]);
      const long double right = hz * (1 / dy[c + 1]);
      const long double sum = (((0 + right) + up) + left) + down;
      auto cellConductance = [&](int i, int j) { return (1 / rho[i][j]) * (dz[i] * dy[j]); };
      const long double sA =
          (((cellConductance(r + 1, c + 1) + cellConductance(r + 1, c)) + cellConductance(r, c)) +
           cellConductance(r, c + 1)) /
          4.0;
      const int k = teUnknown(r, c, ndz);
      CArray& entry = stencil[k];
      entry[StencilLeft] = cmake(-left, 0);
      entry[StencilUp] = cmake(-up, 0);
      entry[StencilCentre] = cmake(sum, (-wmu) * sA);
      entry[StencilDown] = cmake(-down, 0);
      entry[StencilRight] = cmake(-right, 0);

      // The diagonals: no vertical coupling across the top of a column, no horizontal one
      // past the first or last interior column.
      system.centre[k] = entry[StencilCentre];
      if (r > 1) system.below[k] = entry[StencilUp];
      if (r < rows) system.above[k] = entry[StencilDown];
      if (c > 1) system.left[k] = entry[StencilLeft];
      if (c < ndy - 1) system.right[k] = entry[StencilRight];
    }
  }
}

void solveTEFieldBanded(DDArray& rho, DArray& dy, DArray& dz, int ndz, int ndy, int lvatm,
                        long double wmu, long double weps, CCArray& E, const CancelCheck& cancel) {
  FpFaultScope faults;
  const int rows = ndz - 2;

  // 1. Couplings, stencil table and the system in band form.
  CCArray stencil;
  PentaBandSystem system;
  assembleTEBandSystem(rho, dy, dz, ndz, ndy, wmu, stencil, system);
  faults.check();

  // 2. Boundary profiles of the left and right edges.
  CArray onedl;
  CArray onedr;
  mt1de(rho, dz, ndz, ndy + 1, weps, wmu, lvatm, onedl, onedr);

  // 3. Right-hand side, as for the dense system.
  assembleTERightHandSide(stencil, onedl, onedr, ndz, ndy, system.b);
  faults.check();
  stencil = CCArray();

  // 4. Solution.
  const CArray x = solveBandSystem(system, cancel);

  // 5. Write-back into the interior of the field grid.
  if (E.length() < static_cast<std::size_t>(ndz) + 1)
    E.setLength(static_cast<std::size_t>(ndz) + 1);
  for (std::size_t r = 0; r < E.length(); ++r)
    if (E[r].length() < static_cast<std::size_t>(ndy) + 2)
      E[r].setLength(static_cast<std::size_t>(ndy) + 2);
  for (int c = 1; c <= ndy - 1; ++c)
    for (int r = 1; r <= rows; ++r) E[r][c] = x[teUnknown(r, c, ndz)];
  faults.check();
}

}  // namespace quarvel
