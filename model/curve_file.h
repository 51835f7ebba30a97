#pragma once
// The curve file: observed sounding curves, one block per site chart.

#include <array>
#include <istream>
#include <string>
#include <vector>

namespace quarvel {

/// Number of sounding charts, and of curve-file blocks that are ever read.
inline constexpr int SoundingChartCount = 12;

/// One observed point: x = log10 period (s), y = log10 apparent resistivity (ohm-m).
struct CurvePoint {
  double x;
  double y;
};

/// What one block of the file gives its chart.
struct CurveBlock {
  std::vector<CurvePoint> points;  ///< points to append to the observed series
  bool titleSet = false;           ///< true when the block was read to its end
  std::string title;               ///< the site name line, verbatim (blanks and tabs kept)
};

/// Everything a curve file gives the twelve charts.
struct CurveFileData {
  int declaredSites = 0;  ///< charts 1..declaredSites are made visible (never hidden)
  std::array<CurveBlock, SoundingChartCount> blocks;
  /// Why reading stopped before the twelfth block ended, empty when it did not stop early
  /// (a silent stop: the window does not report it).
  std::string stoppedAt;
};

/// Reads a curve file. Throws FileError when the first token is not an integer; errors in
/// the site blocks end the reading silently, keeping the points read so far.
CurveFileData readCurves(std::istream& in, const std::string& sourceName);
/// Opens `path` and reads it as readCurves does ("File not found" when it cannot be opened).
CurveFileData readCurveFile(const std::string& path);

}  // namespace quarvel
