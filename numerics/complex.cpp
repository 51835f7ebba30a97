#include "numerics/complex.h"

#include <cmath>

#include "numerics/general_format.h"

namespace quarvel {

namespace {

// pi to the full precision of the extended format.
constexpr long double ExtendedPi = 3.141592653589793238462643383279502884L;
// Parts smaller than this in magnitude are taken as exactly zero by cpolar.
constexpr long double PolarSnap = 1e-300L;

}  // namespace

complex cmake(long double re, long double im) {
  return complex{re, im};
}

complex cadd(complex a, complex b) {
  return complex{a.re + b.re, a.im + b.im};
}

complex csub(complex a, complex b) {
  return complex{a.re - b.re, a.im - b.im};
}

complex cmul(complex a, complex b) {
  return complex{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

complex cdiv(complex a, complex b) {
  const long double q = b.re * b.re + b.im * b.im;
  return complex{(b.re * a.re + b.im * a.im) / q, (b.re * a.im - b.im * a.re) / q};
}

complex cscale(complex c, long double x) {
  return complex{x * c.re, x * c.im};
}

long double cabs(complex c) {
  return std::sqrt(c.re * c.re + c.im * c.im);
}

complex cexp(complex c) {
  const long double e = std::exp(c.re);
  return complex{e * std::cos(c.im), e * std::sin(c.im)};
}

complex cpolar(complex c) {
  // 1. Snap parts below 1e-300 to zero; the snapped values serve for the modulus too.
  long double x = c.re;
  long double y = c.im;
  if (std::fabs(x) < PolarSnap) x = 0;
  if (std::fabs(y) < PolarSnap) y = 0;
  // 2.-3. Modulus, and the two quantities that select the branch.
  const long double m = std::sqrt(x * x + y * y);
  const long double s = std::fabs(x) + std::fabs(y);
  const long double p = x * y;
  long double phi = 0;
  if (s == 0) {
    phi = 0;  // 4. The origin.
  } else if (p == 0) {
    // 5. On an axis: the four tests in this order, each overwriting the previous one.
    if (y > 0) phi = ExtendedPi / 2.0;
    if (y < 0) phi = -ExtendedPi / 2.0;
    if (x > 0) phi = 0;
    if (x < 0) phi = ExtendedPi;
  } else {
    // 6. Off the axes: arc tangent of the quotient, moved into the right quadrant.
    const long double t = std::atan(y / x);
    if (y > 0 && x > 0) phi = t;
    if (y > 0 && x < 0) phi = ExtendedPi + t;
    if (y < 0 && x > 0) phi = t;
    if (y < 0 && x < 0) phi = -ExtendedPi + t;
  }
  return complex{m, phi};
}

complex clog(complex c) {
  const complex polar = cpolar(c);
  return complex{std::log(polar.re), polar.im};
}

complex cpower(complex a, complex b) {
  return cexp(cmul(clog(a), b));
}

complex cconj(complex c) {
  return complex{c.re, -c.im};
}

std::string ctostr(complex c) {
  return "( " + formatGeneral(c.re) + " , " + formatGeneral(c.im) + " i )";
}

}  // namespace quarvel
