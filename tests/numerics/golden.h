#pragma once
// Golden files of the numerics tests (tests/data/numerics).
//
// Setting the environment variable QUARVEL_REGENERATE_GOLDEN=1 makes the tests write the
// files from the values they compute instead of comparing (tools/regen_numerics_golden.sh).

#include <string>
#include <vector>

namespace quarvel::test {

/// Full path of a golden file.
std::string goldenPath(const std::string& name);
/// True when the golden files are being regenerated.
bool regeneratingGolden();
/// Reads the lines of a file (without line ends); fails the test if it cannot be read.
std::vector<std::string> readLines(const std::string& path);
/// Writes lines, each ended by LF.
void writeLines(const std::string& path, const std::vector<std::string>& lines);

/// Compares printed lines with a golden file, or writes the file when regenerating. The
/// text between numbers must match exactly; each number must lie within `relTol` of the
/// golden value relative to its magnitude, or within one unit of its last printed digit.
void expectLinesMatchGolden(const std::vector<std::string>& actual, const std::string& name,
                            long double relTol);

/// Text of an extended real with 21 significant digits, enough to give back every bit.
std::string fullDigits(long double value);

}  // namespace quarvel::test
