#include "numerics/mesh_model.h"

#include <cmath>
#include <string>

#include "numerics/errors.h"
#include "numerics/general_format.h"

namespace quarvel {

namespace {

// Refuses a size or value that is not a positive finite number, naming it.
void requirePositive(long double value, const std::string& what, const char* unit,
                     const char* plural) {
  if (std::isfinite(value) && value > 0) return;
  const std::string shown = formatGeneral(value) + " " + unit;
  if (!std::isfinite(value))
    throw ModelCheckError(what + " is " + shown + ": every " + plural +
                          " must be a finite positive number");
  throw ModelCheckError(what + " is " + shown + ": every " + plural + " must be positive");
}

std::string str(int value) {
  return std::to_string(value);
}

}  // namespace

void checkMeshModel(const MeshModel& model) {
  const int nfreq = model.nfreq;
  // 1. Counts first: they decide which cells exist.
  if (nfreq < 0)
    throw ModelCheckError("The number of periods (nfreq) is " + str(nfreq) +
                          ": it must not be negative");
  // At least one air row above at least four ground rows.
  if (model.ndz < 5)
    throw ModelCheckError("The number of cell rows (ndz) is " + str(model.ndz) +
                          ": at least 5 are needed (1 air row and 4 ground rows)");
  if (model.ndy < 4)
    throw ModelCheckError("The number of cell columns (ndy) is " + str(model.ndy) +
                          ": at least 4 are needed");
  if (model.lvatm < 1 || model.lvatm > model.ndz - 4)
    throw ModelCheckError("The number of air rows (lvatm) is " + str(model.lvatm) +
                          ": it must lie between 1 and " + str(model.ndz - 4) + " (ndz - 4) for " +
                          str(model.ndz) + " cell rows");

  // 2. Array sizes: a short array is a fault of the caller, refused rather than overrun.
  const auto ndz = static_cast<std::size_t>(model.ndz);
  const auto ndy = static_cast<std::size_t>(model.ndy);
  bool shortArray = model.dzM.length() < ndz + 1 || model.dyM.length() < ndy + 1 ||
                    model.rhoOhmM.length() < ndz + 1 ||
                    model.periodS.length() < static_cast<std::size_t>(nfreq) + 1;
  for (std::size_t i = 1; i <= ndz && !shortArray; ++i)
    shortArray = model.rhoOhmM[i].length() < ndy + 2;
  if (shortArray)
    throw ModelCheckError("The model's arrays are smaller than its counts (ndz " + str(model.ndz) +
                          ", ndy " + str(model.ndy) + ", nfreq " + str(nfreq) + ")");

  // 3. Every size, resistivity and period.
  for (int i = 1; i <= model.ndz; ++i)
    requirePositive(model.dzM[i], "Height of row " + str(i), "m", "row height");
  for (int j = 1; j <= model.ndy; ++j)
    requirePositive(model.dyM[j], "Width of column " + str(j), "m", "column width");
  for (int i = 1; i <= model.ndz; ++i)
    for (int j = 1; j <= model.ndy + 1; ++j)
      requirePositive(model.rhoOhmM[i][j], "Resistivity of row " + str(i) + ", column " + str(j),
                      "ohm-m", "resistivity");
  for (int k = 1; k <= nfreq; ++k)
    requirePositive(model.periodS[k], "Period " + str(k), "s", "period");
}

}  // namespace quarvel
