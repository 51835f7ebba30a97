#pragma once
// Comparing a computed value with a value printed to a limited number of digits.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "numerics/complex.h"

namespace quarvel::test {

/// Succeeds when `actual` lies within one unit of the last digit of `printed`
/// ("1.2057080948e-5" allows 1e-15), since the printed values are rounded.
inline ::testing::AssertionResult matchesPrinted(long double actual, const std::string& printed) {
  const long double value = std::strtold(printed.c_str(), nullptr);
  const std::size_t e = printed.find_first_of("eE");
  const int exponent = e == std::string::npos ? 0 : std::atoi(printed.c_str() + e + 1);
  const std::string mantissa = printed.substr(0, e);
  const std::size_t point = mantissa.find('.');
  const int decimals =
      point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  const long double unit = std::pow(10.0L, static_cast<long double>(exponent - decimals));
  if (std::fabs(actual - value) <= unit * 1.000001L) return ::testing::AssertionSuccess();
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.20Le", actual);
  return ::testing::AssertionFailure() << buffer << " differs from the printed " << printed
                                       << " by more than one unit of its last digit";
}

/// Both parts of a complex value against their printed texts.
inline ::testing::AssertionResult matchesPrinted(complex actual, const std::string& re,
                                                 const std::string& im) {
  ::testing::AssertionResult r = matchesPrinted(actual.re, re);
  if (!r) return r << " (real part)";
  ::testing::AssertionResult i = matchesPrinted(actual.im, im);
  if (!i) return i << " (imaginary part)";
  return ::testing::AssertionSuccess();
}

}  // namespace quarvel::test
