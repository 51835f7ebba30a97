#include "golden.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quarvel::test {

namespace {

struct Split {
  std::string skeleton;              // the line with every number replaced by '#'
  std::vector<long double> numbers;  // the numbers in order
  std::vector<long double> units;    // one unit of the last printed digit of each
};

// One unit of the last digit of a number text such as "-1.25E-7" or "0.0035".
long double lastDigitUnit(const std::string& token) {
  const std::size_t e = token.find_first_of("eE");
  const std::string mantissa = token.substr(0, e);
  const int exponent = e == std::string::npos ? 0 : std::atoi(token.c_str() + e + 1);
  const std::size_t point = mantissa.find('.');
  const int decimals =
      point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  return std::pow(10.0L, static_cast<long double>(exponent - decimals));
}

Split split(const std::string& line) {
  Split result;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      result.skeleton += ' ';
      ++i;
      continue;
    }
    const std::size_t end = std::min(line.find(' ', i), line.size());
    const std::string token = line.substr(i, end - i);
    char* stop = nullptr;
    const long double value = std::strtold(token.c_str(), &stop);
    if (!token.empty() && stop == token.c_str() + token.size()) {
      result.skeleton += '#';
      result.numbers.push_back(value);
      result.units.push_back(lastDigitUnit(token));
    } else {
      result.skeleton += token;
    }
    i = end;
  }
  return result;
}

}  // namespace

std::string goldenPath(const std::string& name) {
  return std::string(QUARVEL_NUMERICS_DATA_DIR) + "/" + name;
}

bool regeneratingGolden() {
  const char* flag = std::getenv("QUARVEL_REGENERATE_GOLDEN");
  return flag != nullptr && std::string(flag) == "1";
}

std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

void writeLines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& line : lines) out << line << '\n';
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

void expectLinesMatchGolden(const std::vector<std::string>& actual, const std::string& name,
                            long double relTol) {
  const std::string path = goldenPath(name);
  if (regeneratingGolden()) {
    writeLines(path, actual);
    return;
  }
  const std::vector<std::string> golden = readLines(path);
  ASSERT_EQ(actual.size(), golden.size()) << name;
  for (std::size_t i = 0; i < golden.size(); ++i) {
    SCOPED_TRACE(name + " line " + std::to_string(i + 1) + ": " + golden[i]);
    const Split want = split(golden[i]);
    const Split got = split(actual[i]);
    ASSERT_EQ(got.skeleton, want.skeleton) << actual[i];
    for (std::size_t n = 0; n < want.numbers.size(); ++n) {
      const long double tolerance =
          std::max(relTol * std::fabs(want.numbers[n]), want.units[n] * 1.000001L);
      EXPECT_NEAR(static_cast<double>(got.numbers[n]), static_cast<double>(want.numbers[n]),
                  static_cast<double>(tolerance))
          << actual[i];
    }
  }
}

std::string fullDigits(long double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.20Le", value);
  return buffer;
}

}  // namespace quarvel::test
