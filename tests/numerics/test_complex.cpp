// Complex arithmetic: operand order, the branches of cpolar, faults and the text form.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numerics/complex.h"
#include "numerics/errors.h"
#include "numerics/fp_fault.h"

namespace quarvel {
namespace {

constexpr long double Pi = 3.141592653589793238462643383279502884L;

TEST(Complex, OperandOrderOfTheNonCommutativeFunctions) {
  const complex a = cmake(1, 2);
  const complex b = cmake(3, 5);
  EXPECT_EQ(csub(a, b).re, -2);
  EXPECT_EQ(csub(a, b).im, -3);
  // (1 + 2i) / (3 + 4i) = (11 + 2i) / 25
  const complex q = cdiv(a, cmake(3, 4));
  EXPECT_EQ(q.re, 11.0L / 25);
  EXPECT_EQ(q.im, 2.0L / 25);
  const complex p = cmul(a, b);  // (1 + 2i)(3 + 5i) = -7 + 11i
  EXPECT_EQ(p.re, -7);
  EXPECT_EQ(p.im, 11);
  EXPECT_EQ(cscale(a, -2).im, -4);
  EXPECT_EQ(cconj(a).im, -2);
  EXPECT_EQ(cabs(cmake(-3, 4)), 5);
}

TEST(Complex, PolarBranchesAndSnapping) {
  struct Row {
    const char* name;
    complex c;
    long double modulus;
    long double argument;
  };
  const Row rows[] = {
      {"zero", cmake(0, 0), 0, 0},
      {"negative real axis", cmake(-1, 0), 1, Pi},
      {"negative imaginary axis", cmake(0, -2), 2, -Pi / 2.0},
      {"positive imaginary axis", cmake(0, 3), 3, Pi / 2.0},
      {"positive real axis", cmake(4, 0), 4, 0},
      {"first quadrant", cmake(3, 4), 5, std::atan(4.0L / 3.0L)},
      {"second quadrant", cmake(-3, 4), 5, Pi + std::atan(4.0L / -3.0L)},
      {"fourth quadrant", cmake(3, -4), 5, std::atan(-4.0L / 3.0L)},
      {"third quadrant", cmake(-3, -4), 5, -Pi + std::atan(4.0L / 3.0L)},
      // Parts below 1e-300 count as zero, for the modulus too.
      {"tiny real part snapped", cmake(1e-301L, 1), 1, Pi / 2.0},
      {"tiny negative imaginary part snapped", cmake(-1, -1e-301L), 1, Pi},
      {"negative zero imaginary part", cmake(-1, -0.0L), 1, Pi},
      {"both parts tiny", cmake(-9e-301L, 9e-301L), 0, 0},
      {"exactly 1e-300 is kept", cmake(1e-300L, 0), 1e-300L, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const complex polar = cpolar(row.c);
    EXPECT_EQ(polar.re, row.modulus);
    EXPECT_EQ(polar.im, row.argument);
  }
  // cabs neither snaps nor scales.
  EXPECT_EQ(cabs(cmake(1e-301L, 0)), 1e-301L);
}

TEST(Complex, LogarithmPowerAndExponential) {
  const complex l = clog(cmake(-std::exp(2.0L), 0));
  EXPECT_NEAR(static_cast<double>(l.re), 2.0, 1e-15);
  EXPECT_EQ(l.im, Pi);
  // The principal square root of -i has a negative imaginary part.
  const complex root = cpower(cmake(0, -1), cmake(0.5, 0));
  EXPECT_NEAR(static_cast<double>(root.re), static_cast<double>(std::cos(-Pi / 4)), 1e-18);
  EXPECT_NEAR(static_cast<double>(root.im), static_cast<double>(std::sin(-Pi / 4)), 1e-18);
  const complex square = cpower(cmake(1.5, -0.5), cmake(2, 0));  // 2 - 1.5i
  EXPECT_NEAR(static_cast<double>(square.re), 2.0, 1e-17);
  EXPECT_NEAR(static_cast<double>(square.im), -1.5, 1e-17);
  const complex e = cexp(cmake(1, Pi / 2.0));
  EXPECT_NEAR(static_cast<double>(e.im), static_cast<double>(std::exp(1.0L)), 1e-17);
}

TEST(Complex, FaultsRaiseTheFlagsThatTheRoutinesTest) {
  struct Row {
    const char* name;
    complex (*operation)();
    const char* message;
  };
  const Row rows[] = {
      {"log of zero", [] { return clog(cmake(0, 0)); }, "Division by zero"},
      {"power of zero", [] { return cpower(cmake(0, 0), cmake(0.5, 0)); }, "Division by zero"},
      // Dividing by a complex zero forms 0/0 in both parts, whatever the dividend.
      {"division by zero", [] { return cdiv(cmake(1, 0), cmake(0, 0)); },
       "Invalid floating point operation"},
      {"real division by zero", [] { return cmake(1 / (cabs(cmake(0, 0))), 0); },
       "Division by zero"},
      {"zero by zero", [] { return cdiv(cmake(0, 0), cmake(0, 0)); },
       "Invalid floating point operation"},
      {"exponential beyond range", [] { return cexp(cmake(20000, 0)); }, "Floating point overflow"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    clearFpFaults();
    volatile long double sink = row.operation().re;
    (void)sink;
    try {
      checkFpFaults();
      ADD_FAILURE() << "no fault";
    } catch (const FloatingPointError& error) {
      EXPECT_STREQ(error.what(), row.message);
    }
  }
  clearFpFaults();
}

TEST(Complex, TextForm) {
  EXPECT_EQ(ctostr(cmake(1, -2)), "( 1 , -2 i )");
  EXPECT_EQ(ctostr(cmake(0.5, 0)), "( 0.5 , 0 i )");
  EXPECT_EQ(ctostr(cmake(1, -0.0L)), "( 1 , 0 i )");  // negative zero prints as 0
  EXPECT_EQ(ctostr(cmake(-1.5e-20L, 1e15L)), "( -1.5E-20 , 1E15 i )");
  EXPECT_EQ(ctostr(cmake(2.0L / 3.0L, -1234.5L)), "( 0.666666666666667 , -1234.5 i )");
}

}  // namespace
}  // namespace quarvel
