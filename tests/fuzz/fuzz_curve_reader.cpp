// libFuzzer target of the curve reader: any bytes either read (perhaps stopping early with a
// warning) or are refused with a FileError, never a crash, a hang or another exception; every
// point read is a positive finite pair.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "model/curve_file.h"
#include "model/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  quarvel::CurveFileData curves;
  try {
    std::istringstream in(bytes);
    curves = quarvel::readCurves(in, "fuzz.crv");
  } catch (const quarvel::FileError&) {
    return 0;
  }
  if (curves.warnings.size() > 1) __builtin_trap();
  for (const quarvel::CurveBlock& block : curves.blocks) {
    const quarvel::Sounding& s = block.sounding;
    if (s.periodS.size() != s.te.rhoaOhmM.size()) __builtin_trap();
    for (std::size_t i = 0; i < s.periodS.size(); ++i)
      if (!(s.periodS[i] > 0 && std::isfinite(s.periodS[i]) && s.te.rhoaOhmM[i] > 0 &&
            std::isfinite(s.te.rhoaOhmM[i])))
        __builtin_trap();
  }
  return 0;
}
