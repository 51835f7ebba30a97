#include "model/curve_file.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "model/errors.h"
#include "model/input_file.h"
#include "model/text_reader.h"

namespace quarvel {

namespace {

// Smallest magnitude that rounds to infinity in single precision.
const long double FloatOverflow =
    std::ldexp(1.0L - std::ldexp(1.0L, -std::numeric_limits<float>::digits - 1),
               std::numeric_limits<float>::max_exponent);

// One value of a pair rounded to single precision; it must be positive and finite there,
// since its logarithm is taken.
double pairValue(long double value, const std::string& name, TextReader& reader) {
  if (std::fabs(value) >= FloatOverflow)
    reader.fail(reader.lastTokenLine(), name + " is too large for single precision");
  const float rounded = static_cast<float>(value);
  if (!(rounded > 0.0f))
    reader.fail(reader.lastTokenLine(), name + " is not positive in single precision");
  return static_cast<double>(rounded);
}

}  // namespace

CurveFileData readCurves(std::istream& in, const std::string& sourceName) {
  TextReader reader(in, sourceName);
  CurveFileData data;
  data.declaredSites = reader.readCount([] { return std::string("number of sites"); });
  reader.skipRestOfLine();

  // Twelve blocks are read whatever the declared number; the first failure ends the reading
  // silently, keeping the points read so far.
  try {
    for (int k = 1; k <= SoundingChartCount; ++k) {
      CurveBlock& block = data.blocks[static_cast<std::size_t>(k - 1)];
      const std::string blockName = "block " + std::to_string(k);
      const std::int32_t pairs =
          reader.readCount([&] { return blockName + ", number of periods"; });
      reader.skipRestOfLine();
      std::string name = reader.readLine();
      for (int i = 1; i <= pairs; ++i) {
        const std::string pairName = blockName + ", pair " + std::to_string(i);
        const std::string periodName = pairName + ", period";
        const std::string rhoName = pairName + ", resistivity";
        const double periodS =
            pairValue(reader.readReal([&] { return periodName; }), periodName, reader);
        const double rhoOhmM = pairValue(reader.readReal([&] { return rhoName; }), rhoName, reader);
        reader.skipRestOfLine();
        block.sounding.periodS.push_back(periodS);
        block.sounding.te.rhoaOhmM.push_back(rhoOhmM);
      }
      block.sounding.site = std::move(name);
      block.titleSet = true;
    }
  } catch (const ParseError& error) {
    data.warnings.push_back({error.file(), error.line(), error.what()});
  }
  return data;
}

CurveFileData readCurveFile(const std::string& path) {
  InputText file(path, MaxCurveFileBytes, "curve file");
  return readCurves(file.stream(), path);
}

}  // namespace quarvel
