// Convergence of the TM and TE responses under mesh refinement: the uniform half-space and
// the COMMEMI 2D-1 model against the published TM apparent resistivities (Zhdanov et al.,
// 1997). Prints one table per study; takes a minute or two on one core.
//
//   bench/quarvel_tm_convergence [max-refinement]     (default 4)

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mesh_fixtures.h"
#include "numerics/frequency.h"
#include "numerics/pipeline.h"
#include "section_meshes.h"

namespace {

using quarvel::ComputeOptions;
using quarvel::MeshModel;
using quarvel::Mode;
using quarvel::PeriodResult;

// Every mode asked for, one period, on the band solver.
PeriodResult computeOne(const MeshModel& m, std::vector<Mode> modes, bool tipper) {
  ComputeOptions options;
  options.modes = std::move(modes);
  options.tipper = tipper;
  options.threads = 2;
  PeriodResult result;
  quarvel::computeResponses(m, options, [&](const PeriodResult& r) { result = r; });
  return result;
}

void halfSpace() {
  std::printf(
      "Uniform half-space, 100 ohm-m, T = 1 s (skin depth 5.03 km): TM error at the\n"
      "middle node against the row height h of the first 2 km\n");
  std::printf("%10s %8s %14s %14s\n", "h (m)", "h/skin", "rhoa err (%)", "phase err (deg)");
  for (long double h : {1000.0L, 500.0L, 250.0L, 125.0L, 62.5L}) {
    std::vector<long double> dz = {20000, 10000, 5000, 2000, 1000};
    for (long double z = 0; z < 2000 - 1e-9L; z += h) dz.push_back(h);
    for (long double g = h * 1.2L, z = 2000; z < 100000; z += g, g *= 1.2L) dz.push_back(g);
    const MeshModel m =
        quarvel::test::uniformMesh(dz, std::vector<long double>(40, 2000), 5, 100, {1.0L});
    const PeriodResult r = computeOne(m, {Mode::TM}, false);
    const int c = m.ndy / 2;
    std::printf("%10.1f %8.4f %14.6f %14.6f\n", static_cast<double>(h),
                static_cast<double>(h / 5032.9L),
                static_cast<double>((r.tm.rhoa[c] / 100 - 1) * 100),
                static_cast<double>(r.tm.phase[c] - 45));
  }
  std::printf("\n");
}

void commemi2d1(int maxRefine) {
  const long double sites[] = {0, 500, 1000, 2000, 4000, 8000, 16000};
  const long double published[] = {9.86L, 46.40L, 94.80L, 98.30L, 99.70L, 100.00L, 100.00L};
  std::printf(
      "COMMEMI 2D-1, T = 0.1 s: TM apparent resistivity (ohm-m) against the published\n"
      "values; refinement f divides the fine spacing (25 m) and the growth (0.2)\n");
  std::printf("%6s %6s %6s", "f", "ndz", "ndy");
  for (long double y : sites) std::printf(" %9.1fkm", static_cast<double>(y / 1000));
  std::printf("\n%20s", "published");
  for (long double v : published) std::printf(" %11.2f", static_cast<double>(v));
  std::printf("\n");
  for (int f = 1; f <= maxRefine; f *= 2) {
    const quarvel::test::SectionMesh mesh = quarvel::test::commemi2d1(f);
    const PeriodResult r = computeOne(mesh.model, {Mode::TE, Mode::TM}, true);
    std::printf("%6d %6d %6d", f, mesh.model.ndz, mesh.model.ndy);
    for (long double y : sites)
      std::printf(" %11.3f", static_cast<double>(r.tm.rhoa[mesh.columnAt(y)]));
    std::printf("\n%20s", "difference (%)");
    for (std::size_t i = 0; i < 7; ++i)
      std::printf(" %11.2f", static_cast<double>(
                                 (r.tm.rhoa[mesh.columnAt(sites[i])] / published[i] - 1) * 100));
    std::printf("\n%20s", "TE rhoa");
    for (long double y : sites)
      std::printf(" %11.3f", static_cast<double>(r.te.rhoa[mesh.columnAt(y)]));
    std::printf("\n%20s", "tipper re");
    for (long double y : sites)
      std::printf(" %11.4f", static_cast<double>(r.te.tipperRe[mesh.columnAt(y)]));
    std::printf("\n%20s", "tipper im");
    for (long double y : sites)
      std::printf(" %11.4f", static_cast<double>(r.te.tipperIm[mesh.columnAt(y)]));
    std::printf("\n");
    std::fflush(stdout);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int maxRefine = argc > 1 ? std::atoi(argv[1]) : 4;
  halfSpace();
  commemi2d1(maxRefine);
  return 0;
}
