// Edge profiles: the layer model of each edge column, the node depths, normalisation.

#include <gtest/gtest.h>

#include <vector>

#include "mesh_fixtures.h"
#include "numerics/complex.h"
#include "numerics/diagnostics.h"
#include "numerics/errors.h"
#include "numerics/mt1de.h"
#include "numerics/oned.h"

namespace quarvel {
namespace {

constexpr long double Wmu100 = 7.895683520871487e-8L;
constexpr long double Weps100 = 5.563132270976806e-13L;

// The normalised, conjugated field of a layer stack at the given depths, computed directly.
std::vector<complex> expectedProfile(std::vector<long double> rho, std::vector<long double> bottoms,
                                     const std::vector<long double>& depths) {
  const int n = static_cast<int>(rho.size());
  DArray r(rho.size() + 1), d(rho.size() + 1);
  for (int j = 1; j <= n; ++j) r[j] = rho[j - 1];
  for (std::size_t j = 0; j < bottoms.size(); ++j) d[j + 1] = bottoms[j];
  complex k10{0, 0};
  CArray k1, arg, aex, rz, coa;
  oned(Wmu100, Weps100, r, d, n, k10, k1, arg, aex, rz, coa);
  const complex surface = onedz(d, n, k10, 0, arg, aex, rz, k1, coa);
  std::vector<complex> profile;
  for (long double z : depths)
    profile.push_back(cconj(cdiv(onedz(d, n, k10, z, arg, aex, rz, k1, coa), surface)));
  return profile;
}

struct Profiles {
  CArray left, right;
};

Profiles run(MeshModel& m) {
  Profiles p;
  mt1de(m.rhoOhmM, m.dzM, m.ndz, m.ndy + 1, Weps100, Wmu100, m.lvatm, p.left, p.right);
  return p;
}

void expectProfile(const CArray& actual, const std::vector<complex>& expected) {
  ASSERT_GE(actual.length(), expected.size() + 1);
  for (std::size_t p = 0; p < expected.size(); ++p) {
    SCOPED_TRACE("node " + std::to_string(p + 1));
    EXPECT_EQ(actual[p + 1].re, expected[p].re);
    EXPECT_EQ(actual[p + 1].im, expected[p].im);
  }
}

TEST(Mt1de, EdgesOfTheSelfTestMeshAreFourLayersSampledAtTheNodeDepths) {
  MeshModel m = selfTestMesh();
  const Profiles p = run(m);
  // Layers 200, 50, 100, 200 with bottoms 45, 875 and 2775 m; node 1 at -980 m, node 7 the
  // surface, node 21 at 5575 m.
  const std::vector<complex> expected =
      expectedProfile({200, 50, 100, 200}, {45, 875, 2775},
                      {-980, -480, -180, -80, -30, -10,  0,    10,   25,   45,  85,
                       145,  235,  375,  575, 875, 1275, 1875, 2775, 3975, 5575});
  expectProfile(p.left, expected);
  expectProfile(p.right, expected);
  EXPECT_EQ(p.left[7].re, 1);
  EXPECT_EQ(p.left[7].im, 0);
  EXPECT_EQ(p.left.length(), 22u);
}

TEST(Mt1de, EachEdgeFollowsItsOwnColumn) {
  MeshModel m =
      test::uniformMesh({100, 50, 20, 20, 40, 80, 160, 320}, {300, 300, 300, 300}, 2, 100);
  for (int r = 5; r <= 8; ++r) m.rhoOhmM[r][5] = 10;  // right edge: 100 over 10 below 40 m
  const Profiles p = run(m);
  const std::vector<long double> depths = {-150, -50, 0, 20, 40, 80, 160, 320, 640};
  expectProfile(p.left, expectedProfile({100}, {}, depths));
  expectProfile(p.right, expectedProfile({100, 10}, {40}, depths));
}

TEST(Mt1de, AirAndGroundExtremes) {
  // No air rows: node 1 is the surface.
  MeshModel noAir = test::uniformMesh({10, 20, 40, 80}, {100, 100, 100, 100}, 0, 30);
  const Profiles a = run(noAir);
  expectProfile(a.left, expectedProfile({30}, {}, {0, 10, 30, 70, 150}));
  // A single ground row: the layer scan is empty and the edge is a half-space of that row.
  MeshModel oneGround = test::uniformMesh({100, 100, 100, 50}, {100, 100, 100, 100}, 3, 1e13L);
  oneGround.rhoOhmM[4][1] = 25;
  oneGround.rhoOhmM[4][5] = 25;
  const Profiles b = run(oneGround);
  expectProfile(b.left, expectedProfile({25}, {}, {-300, -200, -100, 0, 50}));
  // A change between the last two rows makes the last row the top of the half-space.
  MeshModel lastRow = test::uniformMesh({100, 10, 20, 30}, {100, 100, 100, 100}, 1, 80);
  lastRow.rhoOhmM[4][1] = 5;
  const Profiles c = run(lastRow);
  expectProfile(c.left, expectedProfile({80, 5}, {30}, {-100, 0, 10, 30, 60}));
}

TEST(Mt1de, ZeroResistivityInAnEdgeColumnFaults) {
  MeshModel m = test::uniformMesh({100, 10, 20, 30}, {100, 100, 100, 100}, 1, 80);
  m.rhoOhmM[3][5] = 0;
  try {
    run(m);
    ADD_FAILURE() << "no fault";
  } catch (const FloatingPointError& error) {
    EXPECT_STREQ(error.what(), "Division by zero");
  }
}

}  // namespace
}  // namespace quarvel
