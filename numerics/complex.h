#pragma once
// Complex arithmetic of the numerical core.
//
// Every complex value of the core is a plain record of two 80-bit extended reals
// (long double on x86-64, 64-bit mantissa). All arithmetic goes through the free
// functions below: no operator overloads and no library complex type, so that the
// order of every operation is the one written here. None of the functions checks
// its arguments; floating-point faults (division by zero, invalid operation,
// overflow) are detected by the fault guard of fp_fault.h.

#include <string>

namespace quarvel {

/// A complex number in extended precision: real part `re`, imaginary part `im`.
struct complex {
  long double re;
  long double im;
};

/// (re, im)
complex cmake(long double re, long double im);
/// a + b
complex cadd(complex a, complex b);
/// a - b (the first minus the second)
complex csub(complex a, complex b);
/// a * b
complex cmul(complex a, complex b);
/// a / b, without scaling: q = b.re^2 + b.im^2 formed once, both numerators divided by it.
complex cdiv(complex a, complex b);
/// x * c
complex cscale(complex c, long double x);
/// sqrt(re^2 + im^2), squared directly, no scaling and no snapping.
long double cabs(complex c);
/// e^c
complex cexp(complex c);
/// (modulus, argument in (-pi, pi]); parts below 1e-300 in magnitude are snapped to 0 first.
complex cpolar(complex c);
/// principal natural logarithm: (ln modulus, argument)
complex clog(complex c);
/// principal value of a to the power b: cexp(cmul(clog(a), b))
complex cpower(complex a, complex b);
/// complex conjugate
complex cconj(complex c);
/// "( re , im i )" with both parts in the general 15-significant-digit form.
std::string ctostr(complex c);

}  // namespace quarvel
