// The layered-earth field: printed reference values, continuity, the single layer, the
// thick-layer and vanishing limits, and faults.

#include <gtest/gtest.h>

#include <cmath>

#include "numerics/errors.h"
#include "numerics/oned.h"
#include "printed.h"

namespace quarvel {
namespace {

using test::matchesPrinted;

// omega mu0 and omega eps0 for a period of 100 s (full-precision pi).
constexpr long double Wmu100 = 7.895683520871487e-8L;
constexpr long double Weps100 = 5.563132270976806e-13L;

// A layer stack with its coefficient set.
struct Stack {
  int n;
  DArray rho;
  DArray depth;
  complex k10{0, 0};
  CArray k1, arg, aex, rz, coa;

  Stack(std::initializer_list<long double> resistivities,
        std::initializer_list<long double> bottoms, long double wmu = Wmu100,
        long double weps = Weps100)
      : n(static_cast<int>(resistivities.size())),
        rho(resistivities.size() + 1),
        depth(resistivities.size() + 1) {
    int j = 1;
    for (long double r : resistivities) rho[j++] = r;
    j = 1;
    for (long double d : bottoms) depth[j++] = d;
    oned(wmu, weps, rho, depth, n, k10, k1, arg, aex, rz, coa);
    // onedz grows rz, k1 and coa to n+2 elements: do it now, so that references into them
    // stay valid across calls of at().
    at(0);
  }
  complex at(long double z) { return onedz(depth, n, k10, z, arg, aex, rz, k1, coa); }
};

::testing::AssertionResult close(complex a, complex b, long double relTol) {
  const long double scale = std::max(cabs(a), cabs(b));
  if (cabs(csub(a, b)) <= relTol * scale) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << ctostr(a) << " vs " << ctostr(b);
}

TEST(Oned, ReproducesThePrintedCoefficientsOfTheFourLayerEarth) {
  Stack s({200, 50, 100, 200}, {48, 878, 2528});
  EXPECT_TRUE(matchesPrinted(s.k10, "2.10420371647083e-10", "-1.876168989501198e-11"));
  // The rows of the built-in coefficient table of the first self-test are the same set.
  struct Row {
    int j;
    const char *argRe, *argIm, *aexRe, *aexIm, *k1Re, *k1Im, *rzRe, *rzIm, *coaRe, *coaIm;
  };
  const Row rows[] = {
      {1, "6.74382214142e-4", "6.74382214217e-4", "0.999325617888058", "-6.73927525081e-4",
       "1.40496294628631e-5", "-1.40496294612999e-5", "-0.99998395692815", "1.2057080948e-5",
       "1.61776719714319e-5", "1.28492101301376e-5"},
      {2, "2.3322384906731e-2", "2.332238490738e-2", "0.976681794622511", "-2.2782679651288e-2",
       "2.80992589245537e-5", "-2.80992589237721e-5", "-2.8952404686164e-2", "-2.6046011780479e-2",
       "1.20980270225993e-5", "9.4240431525e-6"},
      {3, "3.2784141276215e-2", "3.2784141278039e-2", "0.967227412917719", "-3.1721085574221e-2",
       "1.98691765321449e-5", "-1.98691765310395e-5", "0.323042273270099", "-9.67844560228e-3",
       "1.36994549523761e-5", "1.02046025585761e-5"},
      {4, nullptr, nullptr, nullptr, nullptr, "1.40496294628631e-5", "-1.40496294612999e-5",
       "0.17157287525381", "-1.3498e-11", "1.59031521550806e-5", "1.10545044440698e-5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("layer " + std::to_string(row.j));
    if (row.argRe != nullptr) {
      EXPECT_TRUE(matchesPrinted(s.arg[row.j], row.argRe, row.argIm));
      // aex[1].re is printed as ...058: the exact value is ...05749, half a unit away.
      EXPECT_TRUE(matchesPrinted(s.aex[row.j], row.aexRe, row.aexIm));
    }
    EXPECT_TRUE(matchesPrinted(s.k1[row.j], row.k1Re, row.k1Im));
    EXPECT_TRUE(matchesPrinted(s.rz[row.j], row.rzRe, row.rzIm));
    EXPECT_TRUE(matchesPrinted(s.coa[row.j], row.coaRe, row.coaIm));
  }
}

TEST(Oned, FieldIsContinuousAtTheSurfaceAndAtEveryInterface) {
  Stack s({200, 50, 100, 200}, {48, 878, 2528});
  // At z = 0 the layer form gives 1 + rz[1], the limit of the air form.
  const complex surface = s.at(0);
  EXPECT_TRUE(close(surface, cadd(cmake(1, 0), s.rz[1]), 1e-15L));
  EXPECT_TRUE(close(s.at(-1e-9L), surface, 1e-9L));
  EXPECT_TRUE(close(
      surface, cmul(s.coa[1], cadd(cmake(1, 0), cmul(s.rz[2], cmul(s.aex[1], s.aex[1])))), 1e-15L));
  for (int j = 1; j <= 3; ++j) {
    SCOPED_TRACE("interface " + std::to_string(j));
    const long double z = s.depth[j];
    EXPECT_TRUE(close(s.at(z), s.at(z * (1 + 1e-15L)), 1e-12L));
    EXPECT_TRUE(close(s.at(z), s.at(z * (1 - 1e-15L)), 1e-12L));
  }
}

TEST(Oned, PointOnAnInterfaceBelongsToTheLayerAbove) {
  Stack s({200, 50, 100, 200}, {48, 878, 2528});
  const complex above = s.at(48);
  s.coa[2] = cmake(0, 0);  // a field evaluated in layer 2 would now be 0
  EXPECT_EQ(s.at(48).re, above.re);
  EXPECT_EQ(s.at(48.5L).re, 0);
}

TEST(Oned, SingleLayerIsAHomogeneousHalfSpace) {
  Stack s({100}, {});
  EXPECT_EQ(s.arg[1].re, 0);
  EXPECT_EQ(s.aex[1].im, 0);
  EXPECT_EQ(s.rz[1].re, s.coa[1].re - 1);
  EXPECT_EQ(s.rz[1].im, s.coa[1].im);
  // Below ground coa e^{-ikz}; above e^{-ik0 z} + rz e^{ik0 z}; equal at z = 0.
  EXPECT_TRUE(close(s.at(0), s.coa[1], 1e-18L));
  EXPECT_TRUE(close(s.at(-1e-6L), s.at(0), 1e-9L));
  const complex i = cmake(0, 1);
  const long double z = 1234;
  EXPECT_TRUE(
      close(s.at(z), cmul(s.coa[1], cexp(cscale(cmul(i, cscale(s.k1[1], z)), -1))), 1e-17L));
  // The surface impedance wmu / k gives the half-space resistivity and a 45 degree phase.
  const complex Z = cdiv(cmake(Wmu100, 0), s.k1[1]);
  EXPECT_NEAR(static_cast<double>(cabs(Z) * cabs(Z) / Wmu100), 100.0, 1e-8);
  EXPECT_NEAR(static_cast<double>(std::atan2(Z.im, Z.re) * 180 / 3.14159265358979323846L), 45.0,
              1e-6);
}

TEST(Oned, FieldVanishesExactlyFarDownInTheHalfSpace) {
  Stack s({1}, {});                                 // skin depth about 5 km at 100 s
  const long double skinDepth = 1 / (-s.k1[1].im);  // Re(i k z) = z / skin depth
  EXPECT_NE(s.at(99 * skinDepth).re, 0);
  const complex far = s.at(101 * skinDepth);
  EXPECT_EQ(far.re, 0);
  EXPECT_EQ(far.im, 0);
}

TEST(Oned, ThickLayerFormAgreesWithTheOrdinaryForm) {
  // Layer 1 is about 45 skin depths thick: Re arg just above 40 selects the thick form.
  Stack s({1, 100}, {45 * 5032.9L});
  ASSERT_GT(s.arg[1].re, 40);
  ASSERT_LT(s.arg[1].re, 100);
  for (long double z : {0.0L, 1000.0L, 50000.0L, 200000.0L, 226000.0L}) {
    SCOPED_TRACE(z);
    const complex thick = s.at(z);
    const long double saved = s.arg[1].re;
    s.arg[1].re = 40;  // Re arg exactly 40 takes the ordinary form
    const complex ordinary = s.at(z);
    s.arg[1].re = saved;
    EXPECT_TRUE(close(thick, ordinary, 1e-14L));
  }
}

TEST(Oned, LayerBeyondOneHundredSkinDepthsCutsOffEverythingBelow) {
  Stack s({1, 100, 10}, {110 * 5032.9L, 120 * 5032.9L});
  ASSERT_GT(s.arg[1].re, 100);
  EXPECT_EQ(s.aex[1].re, 0);
  EXPECT_EQ(s.aex[1].im, 0);
  EXPECT_EQ(s.coa[2].re, 0);
  EXPECT_EQ(s.coa[3].im, 0);
  EXPECT_EQ(s.at(115 * 5032.9L).re, 0);
  EXPECT_NE(s.at(10).re, 0);
}

TEST(Oned, ResizesItsArrays) {
  DArray rho(2), depth(1);
  rho[1] = 200;
  complex k10{0, 0};
  CArray k1, arg, aex, rz, coa;
  oned(Wmu100, Weps100, rho, depth, 1, k10, k1, arg, aex, rz, coa);
  EXPECT_EQ(depth.length(), 2u);
  EXPECT_EQ(k1.length(), 2u);
  Stack s({200, 50}, {100});
  EXPECT_EQ(s.rz.length(), 4u);
  EXPECT_EQ(s.k1.length(), 4u);
  EXPECT_EQ(s.coa.length(), 4u);
  EXPECT_EQ(s.arg.length(), 3u);
}

TEST(Oned, RefusesAnEarthWithoutLayers) {
  DArray rho, depth;
  complex k10{0, 0};
  CArray k1, arg, aex, rz, coa;
  try {
    oned(Wmu100, Weps100, rho, depth, 0, k10, k1, arg, aex, rz, coa);
    ADD_FAILURE() << "accepted";
  } catch (const NumericsError& error) {
    EXPECT_STREQ(error.what(), "A layered earth needs at least one layer, not 0");
  }
}

TEST(Oned, FaultsEndTheComputation) {
  // A zero resistivity divides by zero.
  try {
    Stack s({200, 0}, {100});
    ADD_FAILURE() << "no fault";
  } catch (const FloatingPointError& error) {
    EXPECT_STREQ(error.what(), "Division by zero");
  }
  // The air form has no limit: far enough up its exponential overflows.
  Stack s({100}, {});
  try {
    s.at(-1e16L);
    ADD_FAILURE() << "no fault";
  } catch (const FloatingPointError& error) {
    EXPECT_STREQ(error.what(), "Floating point overflow");
  }
}

}  // namespace
}  // namespace quarvel
