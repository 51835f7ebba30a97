#include "model/number_text.h"

#include <mpfr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "model/errors.h"
#include "numerics/general_format.h"

namespace quarvel {

namespace {

bool isBlank(char ch) {
  return static_cast<unsigned char>(ch) < 33;
}
bool isDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

std::string conversionMessage(std::string_view text, const char* kind, std::string_view where) {
  std::string message = quotedText(text);
  message += " is an invalid ";
  message += kind;
  if (!where.empty()) {
    message += " (";
    message += where;
    message += ')';
  }
  return message;
}

// The first `count` significant decimal digits of a positive finite value, cut off (not
// rounded), and the decimal exponent of the first: value = d.ddd... x 10^exponent. MPFR
// works them out exactly from the binary value at a cost that grows with `count`, not with
// the magnitude of the value (1e-4931 costs what 0.5 costs).
struct LeadingDigits {
  std::string digits;
  long exponent = 0;
};

LeadingDigits leadingDigits(long double value, std::size_t count) {
  mpfr_t x;
  mpfr_init2(x, std::numeric_limits<long double>::digits);
  mpfr_set_ld(x, value, MPFR_RNDN);  // exact: the precision is that of long double
  mpfr_exp_t exponent = 0;
  char* text = mpfr_get_str(nullptr, &exponent, 10, std::max<std::size_t>(count, 2), x, MPFR_RNDZ);
  LeadingDigits result;
  result.digits.assign(text, count);
  result.exponent = static_cast<long>(exponent) - 1;  // MPFR gives 0.ddd... x 10^exponent
  mpfr_free_str(text);
  mpfr_clear(x);
  return result;
}

// The first `count` digits of `digits` (padded with zeros), rounded half away from zero on
// the digit after them. Returns true when rounding carried out of the first digit, in which
// case the result is "1" followed by `count` zeros.
bool roundDigits(const std::string& digits, std::size_t count, std::string& head) {
  head = digits.substr(0, count);
  head.append(count - head.size(), '0');
  if (digits.size() <= count || digits[count] < '5') return false;
  for (std::size_t i = head.size(); i-- > 0;) {
    if (head[i] != '9') {
      ++head[i];
      return false;
    }
    head[i] = '0';
  }
  head.insert(head.begin(), '1');
  return true;
}

std::string padLeft(std::string text, int width) {
  if (width > 0 && text.size() < static_cast<std::size_t>(width))
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

std::string nonFiniteText(long double value) {
  if (std::isnan(value)) return "Nan";
  return value < 0 ? "-Inf" : "Inf";
}

}  // namespace

std::optional<std::int32_t> parseIntToken(std::string_view token) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  if (i == token.size()) return std::nullopt;
  long long magnitude = 0;
  for (; i < token.size(); ++i) {
    if (!isDigit(token[i])) return std::nullopt;
    magnitude = magnitude * 10 + (token[i] - '0');
    if (magnitude > 2147483648LL) return std::nullopt;
  }
  const long long value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

namespace {

// Where the digits of a real token start (after its sign), or npos when `token` is no real.
std::size_t realMantissaStart(std::string_view token) {
  std::size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  const std::size_t mantissaStart = i;
  std::size_t mantissaDigits = 0;
  while (i < token.size() && isDigit(token[i])) ++i, ++mantissaDigits;
  if (i < token.size() && token[i] == '.') {
    ++i;
    while (i < token.size() && isDigit(token[i])) ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0) return std::string_view::npos;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    const std::size_t exponentStart = i;
    while (i < token.size() && isDigit(token[i])) ++i;
    if (i == exponentStart) return std::string_view::npos;
  }
  if (i != token.size()) return std::string_view::npos;
  return mantissaStart;
}

}  // namespace

bool isRealSyntax(std::string_view token) {
  return realMantissaStart(token) != std::string_view::npos;
}

std::optional<long double> parseRealToken(std::string_view token) {
  const std::size_t mantissaStart = realMantissaStart(token);
  if (mantissaStart == std::string_view::npos) return std::nullopt;

  // The syntax is checked above; from_chars converts it exactly, whatever the locale.
  long double magnitude = 0;
  const auto result = std::from_chars(token.data() + mantissaStart, token.data() + token.size(),
                                      magnitude, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != token.data() + token.size()) return std::nullopt;
  return token.front() == '-' ? -magnitude : magnitude;
}

std::int32_t textToInt(std::string_view text, std::string_view where) {
  std::size_t start = 0;
  while (start < text.size() && isBlank(text[start])) ++start;
  if (const auto value = parseIntToken(text.substr(start))) return *value;
  throw ConversionError(conversionMessage(text, "integer", where));
}

long double textToFloat(std::string_view text, std::string_view where) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && isBlank(text[start])) ++start;
  while (end > start && isBlank(text[end - 1])) --end;
  if (const auto value = parseRealToken(text.substr(start, end - start))) return *value;
  throw ConversionError(conversionMessage(text, "float", where));
}

std::string intText(long long value) {
  return std::to_string(value);
}

std::string formatInt(long long value, int width) {
  return padLeft(std::to_string(value), width);
}

std::string formatFixed(long double value, int width, int decimals) {
  if (!std::isfinite(value)) return padLeft(nonFiniteText(value), width);
  decimals = std::max(decimals, 0);

  // The whole number round(|value| * 10^decimals) as a digit string: the digits up to the
  // last decimal, and the one after it for the rounding.
  std::string whole = "0";
  if (value != 0) {
    const long double magnitude = std::fabs(value);
    const LeadingDigits first = leadingDigits(magnitude, 1);
    const long long count = static_cast<long long>(first.exponent) + 1 + decimals;
    if (count == 0) {
      whole.assign(1, first.digits[0] >= '5' ? '1' : '0');
    } else if (count > 0) {
      const auto kept = static_cast<std::size_t>(count);
      roundDigits(leadingDigits(magnitude, kept + 1).digits, kept, whole);
    }
  }
  const bool isZero = whole.find_first_not_of('0') == std::string::npos;

  std::string text = value < 0 && !isZero ? "-" : "";
  if (decimals == 0) {
    text += whole;
  } else {
    const auto fraction = static_cast<std::size_t>(decimals);
    if (whole.size() < fraction + 1) whole.insert(0, fraction + 1 - whole.size(), '0');
    text += whole.substr(0, whole.size() - fraction);
    text += '.';
    text += whole.substr(whole.size() - fraction);
  }
  return padLeft(std::move(text), width);
}

std::string formatExp(long double value, int width, int digits) {
  if (!std::isfinite(value)) return padLeft(nonFiniteText(value), width);
  const auto count = static_cast<std::size_t>(std::max(digits, 2));

  std::string mantissa(count, '0');
  long exponent = 0;
  if (value != 0) {
    const LeadingDigits decimal = leadingDigits(std::fabs(value), count + 1);
    exponent = decimal.exponent;
    if (roundDigits(decimal.digits, count, mantissa)) {
      mantissa.pop_back();
      ++exponent;
    }
  }

  std::string text = value < 0 ? "-" : "";
  text += mantissa[0];
  text += '.';
  text.append(mantissa, 1);
  text += exponent < 0 ? "E-" : "E+";
  std::string exponentDigits = std::to_string(exponent < 0 ? -exponent : exponent);
  if (exponentDigits.size() < 3) exponentDigits.insert(0, 3 - exponentDigits.size(), '0');
  text += exponentDigits;
  return padLeft(std::move(text), width);
}

}  // namespace quarvel
