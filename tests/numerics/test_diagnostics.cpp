// The four self-tests: their line layout, a few values with a meaning of their own, and
// the whole output against golden files.
//
// The golden files hold the printed lines (15 significant digits). A line must match in
// every character outside its numbers; each number must lie within 1e-13 of the golden
// value relative to its size, or within one unit of its last printed digit: the same code
// reproduces the text exactly, and the slack only absorbs a different libm's last bits,
// which the 684-unknown solve of test -4 amplifies.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "golden.h"
#include "numerics/complex.h"
#include "numerics/diagnostics.h"
#include "numerics/oned.h"

namespace quarvel {
namespace {

constexpr long double GoldenTolerance = 1e-13L;

TEST(Diagnostics, OnedzPrintsTheFieldAtTheTwentyOneNodeDepths) {
  const std::vector<std::string> lines = diagnosticOnedz();
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], "onedz");
  EXPECT_EQ(lines[1].rfind(" oned1 1  -980   ( ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[21].rfind(" oned1 21  5575   ( ", 0), 0u) << lines[21];
  // z = 0 is evaluated in layer 1: coa[1] (1 + rz[2] aex[1]^2) of the built-in table.
  const complex aex1 = cmake(0.999325617888058L, -6.73927525081e-4L);
  const complex surface = cmul(
      cmake(1.61776719714319e-5L, 1.28492101301376e-5L),
      cadd(cmake(1, 0), cmul(cmake(-2.8952404686164e-2L, -2.6046011780479e-2L), cmul(aex1, aex1))));
  EXPECT_EQ(lines[7], " oned1 7  0   " + ctostr(surface));
  test::expectLinesMatchGolden(lines, "diagnostic_onedz.txt", GoldenTolerance);
}

TEST(Diagnostics, OnedzTableAgreesWithAFreshCoefficientSetToItsPrintedDigits) {
  // The built-in table is rounded to 12 to 16 digits, so the fields it yields agree with
  // those of a fresh oned on the same earth to about 10 digits only.
  DArray rho(5), depth(5);
  rho[1] = 200;
  rho[2] = 50;
  rho[3] = 100;
  rho[4] = 200;
  depth[1] = 48;
  depth[2] = 878;
  depth[3] = 2528;
  complex k10{0, 0};
  CArray k1, arg, aex, rz, coa;
  oned(7.895683520871487e-8L, 5.563132270976806e-13L, rho, depth, 4, k10, k1, arg, aex, rz, coa);
  const std::vector<std::string> lines = diagnosticOnedz();
  const long double z[] = {-980, -480, -180, -80, -30, -10,  0,    10,   25,   45,  85,
                           145,  235,  375,  575, 875, 1275, 1875, 2775, 3975, 5575};
  for (int i = 1; i <= 21; ++i) {
    SCOPED_TRACE(lines[static_cast<std::size_t>(i)]);
    const complex fresh = onedz(depth, 4, k10, z[i - 1], arg, aex, rz, k1, coa);
    const std::string& line = lines[static_cast<std::size_t>(i)];
    const std::size_t open = line.find("( ");
    const long double re = std::strtold(line.c_str() + open + 2, nullptr);
    const long double im = std::strtold(line.c_str() + line.find(" , ") + 3, nullptr);
    EXPECT_LT(static_cast<double>(cabs(csub(fresh, cmake(re, im))) / cabs(fresh)), 1e-10);
  }
}

TEST(Diagnostics, OnedPrintsTheCoefficientSet) {
  const std::vector<std::string> lines = diagnosticOned();
  ASSERT_EQ(lines.size(), 1u + 19 + 5);
  EXPECT_EQ(lines[0], "oned");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[9], "k10 ( 2.10420371647083E-10 , -1.8761689895012E-11 i )");
  // Same resistivities and period as the table built into test -1.
  EXPECT_EQ(lines[11], "k1 ( 0.0000140496294628631 , -0.0000140496294612999 i )");
  EXPECT_EQ(lines[12], "k1 ( 0.0000280992589245537 , -0.0000280992589237721 i )");
  test::expectLinesMatchGolden(lines, "diagnostic_oned.txt", GoldenTolerance);
}

TEST(Diagnostics, Mt1dePrintsTwoIdenticalProfiles) {
  const std::vector<std::string> lines = diagnosticMt1de();
  ASSERT_EQ(lines.size(), 1u + 21 + 1 + 21);
  EXPECT_EQ(lines[0], "mt1de");
  EXPECT_EQ(lines[7], "onedl 7 ( 1 , 0 i )");
  EXPECT_EQ(lines[22], "");
  for (int p = 1; p <= 21; ++p)
    EXPECT_EQ(lines[static_cast<std::size_t>(p)].substr(5),
              lines[static_cast<std::size_t>(22 + p)].substr(5));
  test::expectLinesMatchGolden(lines, "diagnostic_mt1de.txt", GoldenTolerance);
}

TEST(Diagnostics, CoeftPrintsTheMeshAndTheSurfaceResistivity) {
  const std::vector<std::string> lines = diagnosticCoeft();
  ASSERT_EQ(lines.size(), 1u + 2 + 420 + 20 + 20 + 19);
  EXPECT_EQ(lines[0], "coeft");
  EXPECT_EQ(lines[1], "nz nx lvatm  20  21 6");
  EXPECT_EQ(lines[2].rfind("wmu weps  7.8956835", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], "1  1 10000000000000");
  EXPECT_EQ(lines[3 + 12 * 21 + 7], "13  8 10");
  EXPECT_EQ(lines[423], "dz 1:500");
  EXPECT_EQ(lines[443], "dx 1: 600");
  test::expectLinesMatchGolden(lines, "diagnostic_coeft.txt", GoldenTolerance);
}

}  // namespace
}  // namespace quarvel
