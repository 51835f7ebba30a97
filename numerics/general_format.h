#pragma once
// The general number-to-text form shared by the whole program.

#include <string>

namespace quarvel {

/// General form of a real: up to 15 significant digits, trailing zeros and a bare decimal
/// point dropped; fixed notation while the decimal exponent lies in -5..14, otherwise
/// mantissa, "E", a minus sign for negative exponents and the exponent without leading
/// zeros. Zero (negative zero included) is "0". Examples: 0.8 -> "0.8", 800 -> "800",
/// 1e15 -> "1E15", 7.895683520871487e-8 -> "7.89568352087149E-8". Infinities and NaN,
/// which the program never formats on purpose, give "Inf", "-Inf" and "Nan".
std::string formatGeneral(long double value);

}  // namespace quarvel
