#pragma once
// SEG EDI files: a site's MT transfer functions as instrument makers and processing programs
// write them.
//
// The reader takes the impedance tensor blocks (>ZXYR, >ZXYI, >ZXY.VAR ... with ROT= and
// //N), else the apparent resistivity and phase blocks (>RHOXY, >PHSXY and their .ERR), else
// the cross-power spectra (>=SPECTRASECT with >SPECTRA blocks), and turns what it found into
// a Sounding: TE from the xy element, TM from the yx element unless swapped.
//
// Conventions:
// - Impedances are in mV/km/nT unless the block says otherwise (UNITS=OHM on the block line
//   for SI ohms). Apparent resistivity 0.2 T |Z|^2 ohm-m (T in s); phase atan2(Im Z, Re Z)
//   in degrees, the yx phase moved by 180 degrees into the xy quadrant and both kept within
//   (-180, 180], so that a layered earth gives about 45 degrees in both.
// - ZXY.VAR is the variance of complex Z; each part has the standard error s = sqrt(VAR / 2),
//   so rho_err = 2 rho s / |Z| and phase_err = (180 / pi) s / |Z| degrees (VAR = 0 gives 0).
// - A PHSYX block whose median lies in the third quadrant (below -90 degrees or above 180)
//   is moved by 180 degrees; one a writer already moved is kept as it stands.
// - RHOXY.ERR holds the error of rho in ohm-m by the standard; some writers put the error of
//   log10(rho) there instead. By default the reader takes the reading that agrees with the
//   PHS*.ERR blocks (log10 error 0.8686 phase_err_rad, rho error 2 rho phase_err_rad); with
//   no phase errors it takes log10 errors only when read as ohm-m they would all be below
//   0.1 % of rho (median). Log10 errors become rho_err = ln(10) rho err. Each choice of the
//   log10 reading is reported as a warning.
// - Spectra: an N x N real matrix per frequency in the order of the section's channel list;
//   the auto-powers on the diagonal, and for row r > column c the cross-power
//   <X_r X_c*> = M[r][c] + i M[c][r]. Channel roles come from the measurement definitions
//   by position: the first HX, HY, EX and EY are the local channels, a later HX/HY (or an
//   RX/RY) the remote reference, which makes the estimate Z = <E R*> <H R*>^-1; without one
//   it is the single-site <E H*> <H H*>^-1. AVGT is read as the number of averaged
//   estimates n; VAR = r_E [W^T S_RR W*]_jj / (n - 2) with r_E the residual power of the
//   electric channel and W = <H R*>^-1 (no errors when AVGT is missing or n <= 2).
// - A value equal to the file's EMPTY marker (or to 1.0E+32) drops that component at that
//   period; the sounding holds NaN there.
// - Periods are 1 / FREQ, sorted ascending whatever order the file lists them in.

#include <array>
#include <complex>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "model/sounding.h"

namespace quarvel {

/// How RHO*.ERR blocks are read.
enum class RhoErrorReading {
  Automatic,  ///< by the rule of the header comment
  OhmM,       ///< error of rho, ohm-m
  Log10,      ///< error of log10(rho)
};

/// Where the curves of an EDI file came from.
enum class EdiSource {
  Impedance,         ///< >Z.. blocks
  ResistivityPhase,  ///< >RHO.. and >PHS.. blocks
  Spectra,           ///< >SPECTRA blocks
};

/// Elements of the impedance tensor, in this order in every array below.
enum class ZElement { XX = 0, XY = 1, YX = 2, YY = 3 };
inline constexpr int ZElementCount = 4;

/// The impedance tensor of a file as read (before any strike rotation and swap), in
/// mV/km/nT, periods ascending. NaN marks a value the file leaves empty.
struct EdiImpedance {
  std::vector<double> periodS;      ///< periods, s, ascending
  std::vector<double> rotationDeg;  ///< rotation of the tensor at each period, degrees
  /// Z of each element, one value per period; an element the file lacks is empty.
  std::array<std::vector<std::complex<double>>, ZElementCount> z;
  /// Variance of complex Z of each element, (mV/km/nT)^2; empty without a .VAR block.
  std::array<std::vector<double>, ZElementCount> variance;
  /// True when the file holds element `e`.
  bool has(ZElement e) const { return !z[static_cast<std::size_t>(e)].empty(); }
};

/// What to make of an EDI file.
struct EdiReadOptions {
  bool swapModes = false;  ///< TE from yx and TM from xy
  /// Rotate the tensor first, so that its x axis points at this angle: degrees clockwise
  /// from north (the x axis of an unrotated file); by strike minus the file's own rotation.
  std::optional<double> strikeDeg;
  RhoErrorReading rhoErrors = RhoErrorReading::Automatic;
};

/// An EDI file read into a sounding.
struct EdiData {
  Sounding sounding;  ///< site = DATAID (else SECTID), periods ascending
  EdiSource source = EdiSource::Impedance;
  std::optional<EdiImpedance> impedance;  ///< the tensor, where impedance or spectra gave one
  std::vector<ReadWarning> warnings;      ///< what was dropped or guessed, by line
};

/// Reads an EDI file from `in`; `sourceName` names it in messages. Throws ParseError
/// ("Invalid input: line N, ... (file F)") on a file it cannot read, FileError when the
/// stream fails.
EdiData readEdi(std::istream& in, const std::string& sourceName,
                const EdiReadOptions& options = {});
/// Opens `path` and reads it as readEdi does ("File not found" when it cannot be opened).
EdiData readEdiFile(const std::string& path, const EdiReadOptions& options = {});

/// The curves of a sounding as CSV, a row per period ascending: "period,rho_xy,rho_xy_err,
/// phase_xy,phase_xy_err,rho_yx,rho_yx_err,phase_yx,phase_yx_err" with te as xy and tm as
/// yx, every value in the shortest form that reads back exactly, empty where missing.
std::string soundingCurvesCsv(const Sounding& sounding);

}  // namespace quarvel
