// Surface response: the angular-frequency products, the surface difference, the phase
// convention, and physics checks against an independent one-dimensional solution.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "mesh_fixtures.h"
#include "numerics/frequency.h"
#include "numerics/pipeline.h"
#include "numerics/te_system.h"

namespace quarvel {
namespace {

TEST(Response, AngularFrequencyProductsUseTheEightDigitPi) {
  EXPECT_NEAR(static_cast<double>(periodWmu(1)), 7.8956835e-06, 0.5e-13);
  EXPECT_NEAR(static_cast<double>(periodWeps(1)), 5.5631323e-11, 0.5e-18);
  // With the full-precision pi the products differ from the ninth digit on.
  EXPECT_GT(std::fabs(periodWmu(100) - 7.895683520871487e-8L), 1e-16L);
}

TEST(Response, SurfaceDerivativeWeightsForEqualRowHeights) {
  // E = 1 in one of the three node rows picks out one weight: H = -(i/wmu) S.
  const long double d = 20;
  DArray dz(7);
  for (int r = 1; r <= 6; ++r) dz[r] = r == 3 || r == 4 ? d : 1000;
  const long double expected[] = {-1.5L / d, 2 / d, -0.5L / d};  // -c0, +c1, -c2
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    CCArray E;
    setLength(E, 7, 6);
    for (int c = 1; c <= 3; ++c) E[2 + row][c] = cmake(1, 0);
    CArray H;
    SurfaceMagneticField(dz, 6, 4, 2, 1, E, H);
    ASSERT_EQ(H.length(), 4u);
    EXPECT_NEAR(static_cast<double>(H[2].im), static_cast<double>(expected[row]), 1e-18);
    EXPECT_EQ(H[2].re, 0);
  }
}

TEST(Response, PhaseIsReadInTheFirstQuadrant) {
  struct Row {
    const char* name;
    complex z;
    long double degrees;
  };
  const long double scale = 180.0L / ResponsePi;  // 57.29577951...
  const Row rows[] = {
      // The impedance of the conjugated field over a half-space lies at 135 degrees.
      {"half-space", cmake(-1, 1), 180 - 2.35619449019234492885L * scale},
      {"positive real", cmake(1, 0), 180},
      {"negative real, +0", cmake(-1, 0), 180 - 3.14159265358979323846L * scale},
      {"negative real, -0", cmake(-1, -0.0L), 180 + 3.14159265358979323846L * scale - 360},
      {"third quadrant", cmake(-1, -1), 180 + 2.35619449019234492885L * scale - 360},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const long double phase = tePhaseDegrees(row.z);
    EXPECT_NEAR(static_cast<double>(phase), static_cast<double>(row.degrees), 1e-12);
    EXPECT_GT(phase, -180);
    EXPECT_LE(phase, 180);
  }
  EXPECT_NEAR(static_cast<double>(tePhaseDegrees(cmake(-1, 1))), 45.0, 1e-6);
}

// Surface impedance of a layered earth by the classical recursion, with the library's
// complex type (independent of the core): Z = omega mu0 / k at the bottom, then upwards.
std::complex<long double> layeredImpedance(const std::vector<long double>& rho,
                                           const std::vector<long double>& thickness,
                                           long double wmu) {
  using C = std::complex<long double>;
  const C minusI(0, -1);
  auto k = [&](long double r) { return std::sqrt(minusI * wmu / r); };
  C z = wmu / k(rho.back());
  for (int j = static_cast<int>(rho.size()) - 2; j >= 0; --j) {
    const C kj = k(rho[j]);
    const C z0 = wmu / kj;
    const C t = std::tanh(C(0, 1) * kj * thickness[j]);
    z = z0 * (z + z0 * t) / (z0 + z * t);
  }
  return z;
}

// A mesh fine enough near the surface for a few percent of discretisation error: air rows
// of growing height, then rows from 2 m growing by 15 % to about 58 km.
MeshModel fineMesh(long double rho, const std::vector<long double>& dy) {
  std::vector<long double> dz = {20000, 10000, 5000, 2000, 1000, 500, 200, 100, 50, 20, 10};
  const int air = static_cast<int>(dz.size());
  long double h = 2;
  for (int r = 0; r < 60; ++r, h *= 1.15L) dz.push_back(h);
  return test::uniformMesh(dz, dy, air, rho);
}

MeshModel fineMesh(long double rho, int ndy) {
  return fineMesh(rho, std::vector<long double>(static_cast<std::size_t>(ndy), 500));
}

void computeOnePeriod(MeshModel m, long double period, DArray& rhoa, DArray& phase,
                      SolverKind solver = SolverKind::Dense) {
  test::setPeriods(m, {period});
  ComputeOptions options;
  options.solver = solver;
  computeResponses(m, options, [&](const PeriodResult& r) {
    rhoa = r.te.rhoa;
    phase = r.te.phase;
  });
}

TEST(Response, UniformHalfSpaceGivesItsResistivityAndFortyFiveDegrees) {
  for (long double period : {0.01L, 1.0L, 100.0L}) {
    SCOPED_TRACE(static_cast<double>(period));
    const MeshModel m = fineMesh(100, 4);
    DArray rhoa, phase;
    computeOnePeriod(m, period, rhoa, phase);
    for (int c = 1; c <= 3; ++c) {
      EXPECT_NEAR(static_cast<double>(rhoa[c]), 100.0, 2.0) << "column " << c;
      EXPECT_NEAR(static_cast<double>(phase[c]), 45.0, 0.5) << "column " << c;
    }
  }
}

// Survey meshes pad the profile with columns that widen towards the edges; the corner
// equations must take the top and bottom edge terms with their own couplings, or the
// whole profile goes wrong over a plain half-space.
TEST(Response, HalfSpaceOnMeshesWithWideEdgeColumns) {
  // Ten padding columns on each side, widening by 1.5 from 750 m, around 20 of 500 m.
  std::vector<long double> stretched(40, 500);
  long double width = 500;
  for (std::size_t j = 0; j < 10; ++j) {
    width *= 1.5L;
    stretched[9 - j] = width;
    stretched[30 + j] = width;
  }
  std::vector<long double> wideEdge(30, 500);
  wideEdge.front() = 20000;
  const struct {
    const char* name;
    std::vector<long double> dy;
  } rows[] = {{"columns stretched by 1.5 towards both edges", stretched},
              {"a first column of 20 km", wideEdge}};
  for (const auto& row : rows) {
    const MeshModel m = fineMesh(100, row.dy);
    for (long double period : {0.1L, 100.0L}) {
      SCOPED_TRACE(std::string(row.name) + ", period " + std::to_string(double(period)));
      DArray rhoa, phase;
      computeOnePeriod(m, period, rhoa, phase, SolverKind::Banded);
      for (int c = 1; c <= m.ndy - 1; ++c) {
        EXPECT_NEAR(static_cast<double>(rhoa[c]), 100.0, 1.0) << "node " << c + 1;
        EXPECT_NEAR(static_cast<double>(phase[c]), 45.0, 0.5) << "node " << c + 1;
      }
    }
  }
}

TEST(Response, LaterallyUniformMeshReproducesTheOneDimensionalResponse) {
  // 100 ohm-m, over 10 ohm-m from about 320 m depth, over 1000 ohm-m from about 3100 m.
  MeshModel m = fineMesh(100, 4);
  long double depth = 0;
  std::vector<long double> bottoms;
  for (int r = m.lvatm + 1; r <= m.ndz; ++r) {
    depth += m.dzM[r];
    if (r == m.lvatm + 23) bottoms.push_back(depth);
    if (r == m.lvatm + 39) bottoms.push_back(depth);
    const long double rho = r <= m.lvatm + 23 ? 100 : r <= m.lvatm + 39 ? 10 : 1000;
    for (int c = 1; c <= m.ndy + 1; ++c) m.rhoOhmM[r][c] = rho;
  }
  for (long double period : {0.01L, 1.0L, 100.0L}) {
    SCOPED_TRACE(static_cast<double>(period));
    DArray rhoa, phase;
    computeOnePeriod(m, period, rhoa, phase);
    const long double wmu = periodWmu(period);
    const std::complex<long double> z =
        layeredImpedance({100, 10, 1000}, {bottoms[0], bottoms[1] - bottoms[0]}, wmu);
    const long double rho1d = std::norm(z) / wmu;
    const long double phase1d = std::arg(z) * 180 / ResponsePi;
    for (int c = 1; c <= 3; ++c) {
      EXPECT_NEAR(static_cast<double>(rhoa[c] / rho1d), 1.0, 0.02) << "column " << c;
      EXPECT_NEAR(static_cast<double>(phase[c]), static_cast<double>(phase1d), 0.5);
      // Every column sees the same earth. The edges hold the analytic field and the interior
      // its finite-difference counterpart, so the columns differ by a fraction of the
      // discretisation error; the mesh is symmetric, so the outer columns agree closely.
      EXPECT_NEAR(static_cast<double>(rhoa[c] / rhoa[1]), 1.0, 0.005);
    }
    EXPECT_NEAR(static_cast<double>(rhoa[3] / rhoa[1]), 1.0, 1e-12);
  }
}

}  // namespace
}  // namespace quarvel
