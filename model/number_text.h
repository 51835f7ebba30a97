#pragma once
// Text to number and number to text, independent of the user's locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "numerics/general_format.h"  // formatGeneral, the general form

namespace quarvel {

/// Strict integer conversion: leading blanks, an optional sign, then decimal digits only,
/// within the 32-bit range. Otherwise throws ConversionError with the message
/// `"<text>" is an invalid integer`, followed by " (<where>)" when `where` is not empty.
std::int32_t textToInt(std::string_view text, std::string_view where = {});

/// Real conversion: surrounding blanks allowed, decimal point ".", optional exponent.
/// Otherwise (an empty text included) throws ConversionError with the message
/// `"<text>" is an invalid float`, followed by " (<where>)" when `where` is not empty.
long double textToFloat(std::string_view text, std::string_view where = {});

/// A whole token as an integer (optional sign, decimal digits, 32-bit range), no blanks.
std::optional<std::int32_t> parseIntToken(std::string_view token);
/// A whole token as a real (optional sign, digits with an optional "." and fraction, at
/// least one digit, optional exponent "E"/"e" with optional sign), no blanks; a value
/// beyond the range of long double is refused.
std::optional<long double> parseRealToken(std::string_view token);

/// True when `token` has the form parseRealToken accepts, whatever its magnitude.
bool isRealSyntax(std::string_view token);

/// Plain integer text: 13 -> "13", -4 -> "-4".
std::string intText(long long value);
/// "%Nd": the integer right-aligned in `width` characters (never truncated).
std::string formatInt(long long value, int width);
/// "%N.Pf": fixed notation rounded to `decimals` places (no point when 0), right-aligned.
/// Rounds the exact binary value to nearest, exact ties away from zero; a result that
/// rounds to zero has no minus sign. The cost grows with the length of the text, never with
/// the magnitude alone (1e-4931 costs what 0.5 costs).
std::string formatFixed(long double value, int width, int decimals);
/// "%N.Pe": exponent notation with `digits` significant digits (at least 2), "E", the
/// exponent's sign and at least three exponent digits, right-aligned: 0.01, 6, 3 -> "1.00E-002".
/// Rounds like formatFixed.
std::string formatExp(long double value, int width, int digits);

}  // namespace quarvel
