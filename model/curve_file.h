#pragma once
// The curve file: observed apparent-resistivity soundings, one block per site chart.

#include <array>
#include <istream>
#include <string>
#include <vector>

#include "model/sounding.h"

namespace quarvel {

/// Number of sounding charts, and of curve-file blocks that are ever read.
inline constexpr int SoundingChartCount = 12;

/// What one block of the file gives its chart: a TE sounding of apparent resistivities,
/// periods and values rounded to single precision.
struct CurveBlock {
  Sounding sounding;      ///< site = the name line, verbatim (blanks and tabs kept)
  bool titleSet = false;  ///< true when the block was read to its end
};

/// Everything a curve file gives the twelve charts.
struct CurveFileData {
  int declaredSites = 0;  ///< charts 1..declaredSites are made visible (never hidden)
  std::array<CurveBlock, SoundingChartCount> blocks;
  /// Why reading stopped before the twelfth block ended (at most one entry): the points read
  /// before it stay, the block it stopped in keeps no title.
  std::vector<ReadWarning> warnings;
};

/// Reads a curve file. Throws FileError when the first token is not an integer; an error in
/// the site blocks ends the reading with a warning, keeping the points read so far.
CurveFileData readCurves(std::istream& in, const std::string& sourceName);
/// Reads the curve file `path` as readCurves does, after InputText has refused what is not a
/// regular file of at most MaxCurveFileBytes ("File not found: <path>" when it is missing).
CurveFileData readCurveFile(const std::string& path);

}  // namespace quarvel
