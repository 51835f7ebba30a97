// Whole-model computation: refusals with their messages, the solver choice, the period
// loop, the fault guard, and the example model against its golden results.

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

#include "golden.h"
#include "mesh_fixtures.h"
#include "numerics/errors.h"
#include "numerics/fp_fault.h"
#include "numerics/oned.h"
#include "numerics/pipeline.h"

namespace quarvel {
namespace {

// Runs checkMeshModel, workersThatFit and computeResponses on uniform meshes and on the example
// model, and FpFaultScope by itself. computeResponses checks the model first, then hands each
// period's result to a callback, with r.k counting from 1; the tests collect or compare the values
// there. Refusals are matched by message, the period loop against direct PeriodResponse calls, and
// the example against a golden file. The refusal and period-loop tests start from this mesh of 7
// rows, 2 of them air, and 5 columns.
MeshModel smallMesh(const std::vector<long double>& periodS = {1, 10}) {
  return test::uniformMesh({300, 100, 20, 30, 60, 120, 240}, {200, 200, 200, 200, 200}, 2, 50,
                           periodS);
}

ComputeOptions on(SolverKind solver) {
  ComputeOptions options;
  options.solver = solver;
  return options;
}

TEST(CheckMeshModel, RefusesWithAMessageNamingTheValue) {
  const long double inf = std::numeric_limits<long double>::infinity();
  struct Row {
    const char* name;
    std::function<void(MeshModel&)> spoil;
    const char* message;
  };
  // With ndz at 3 or 4 the 2 air rows also break the ndz - 4 limit, so the row count has to be
  // checked first. Resistivity has ndy + 1 = 6 columns, and the last one is checked too. A dyM of
  // length 3 ends at index 2, so the array sizes must be checked before the widths are read.
  const Row rows[] = {
      {"negative period count", [](MeshModel& m) { m.nfreq = -1; },
       "The number of periods (nfreq) is -1: it must not be negative"},
      {"three rows", [](MeshModel& m) { m.ndz = 3; },
       "The number of cell rows (ndz) is 3: at least 5 are needed (1 air row and 4 ground rows)"},
      {"four rows leave no room for an air row", [](MeshModel& m) { m.ndz = 4; },
       "The number of cell rows (ndz) is 4: at least 5 are needed (1 air row and 4 ground rows)"},
      {"three columns", [](MeshModel& m) { m.ndy = 3; },
       "The number of cell columns (ndy) is 3: at least 4 are needed"},
      {"no air row", [](MeshModel& m) { m.lvatm = 0; },
       "The number of air rows (lvatm) is 0: it must lie between 1 and 3 (ndz - 4) for 7 cell "
       "rows"},
      {"air row too deep", [](MeshModel& m) { m.lvatm = 4; },
       "The number of air rows (lvatm) is 4: it must lie between 1 and 3 (ndz - 4) for 7 cell "
       "rows"},
      {"zero row height", [](MeshModel& m) { m.dzM[4] = 0; },
       "Height of row 4 is 0 m: every row height must be positive"},
      {"negative column width", [](MeshModel& m) { m.dyM[2] = -600; },
       "Width of column 2 is -600 m: every column width must be positive"},
      {"negative resistivity", [](MeshModel& m) { m.rhoOhmM[6][3] = -5; },
       "Resistivity of row 6, column 3 is -5 ohm-m: every resistivity must be positive"},
      {"zero resistivity in the last column", [](MeshModel& m) { m.rhoOhmM[7][6] = 0; },
       "Resistivity of row 7, column 6 is 0 ohm-m: every resistivity must be positive"},
      {"infinite resistivity", [inf](MeshModel& m) { m.rhoOhmM[1][1] = inf; },
       "Resistivity of row 1, column 1 is Inf ohm-m: every resistivity must be a finite positive "
       "number"},
      {"zero period", [](MeshModel& m) { m.periodS[2] = 0; },
       "Period 2 is 0 s: every period must be positive"},
      {"negative period", [](MeshModel& m) { m.periodS[1] = -0.5L; },
       "Period 1 is -0.5 s: every period must be positive"},
      {"arrays shorter than the counts", [](MeshModel& m) { m.dyM.setLength(3); },
       "The model's arrays are smaller than its counts (ndz 7, ndy 5, nfreq 2)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row spoils a fresh mesh that has just passed the check, so the refusal can come only
    // from that one change.
    MeshModel m = smallMesh();
    ASSERT_NO_THROW(checkMeshModel(m));
    row.spoil(m);
    try {
      checkMeshModel(m);
      ADD_FAILURE() << "accepted";
    } catch (const ModelCheckError& error) {
      EXPECT_STREQ(error.what(), row.message);
    }
    // computeResponses refuses the same model before any numerics.
    EXPECT_THROW(computeResponses(m, on(SolverKind::Dense), nullptr), ModelCheckError);
  }
}

TEST(ComputeResponses, RunsThePeriodsInOrderLikePeriodResponse) {
  const MeshModel m = smallMesh({0.1L, 1, 10});
  const DArray p = m.periodS;
  std::vector<int> seen;
  std::vector<DArray> rhoas, phases;
  computeResponses(m, on(SolverKind::Dense), [&](const PeriodResult& r) {
    seen.push_back(r.k);
    rhoas.push_back(r.te.rhoa);
    phases.push_back(r.te.phase);
  });
  ASSERT_EQ(seen, (std::vector<int>{1, 2, 3}));
  MeshModel copy = m;
  CCArray E;
  setLength(E, 8, 7);
  for (int k = 1; k <= 3; ++k) {
    DArray rhoa, phase;
    // 7, 5 and 2 are the row, column and air-row counts of smallMesh and must change with it.
    PeriodResponse(p[k], copy.rhoOhmM, copy.dyM, copy.dzM, 7, 5, 2, E, rhoa, phase);
    // ndy - 1 = 4 values at indices 1 to 4; element 0 is not used.
    ASSERT_EQ(rhoas[k - 1].length(), 5u);
    for (int c = 1; c <= 4; ++c) {
      EXPECT_EQ(rhoas[k - 1][c], rhoa[c]);
      EXPECT_EQ(phases[k - 1][c], phase[c]);
      // Equality alone would also hold for two equal infinities or two zeros.
      EXPECT_TRUE(std::isfinite(rhoa[c]) && rhoa[c] > 0);
    }
  }
  // A model without periods is accepted, and the callback is not reached.
  int calls = 0;
  computeResponses(smallMesh({}), on(SolverKind::Dense), [&](const PeriodResult&) { ++calls; });
  EXPECT_EQ(calls, 0);
}

// A mesh too large for the memory the caller allows is refused before any period, and the
// workers are fewer when their solves would not fit side by side.
TEST(ComputeResponses, ThreadsAndMeshesFitTheMemory) {
  const long double gib = 1024.0L * 1024.0L * 1024.0L;
  // 200 x 400 cells: 79,002 unknowns and a band of 198, about half a gigabyte per solve.
  EXPECT_NEAR(workerBytes(test::uniformMesh(std::vector<long double>(200, 10),
                                            std::vector<long double>(400, 10), 6, 10),
                          on(SolverKind::Banded)) /
                  1e9L,
              0.54L, 0.01L);

  struct Row {
    const char* name;
    int ndz, ndy;
    SolverKind solver;
    int requested;
    // 0 sets no limit. The units are 1024-based, and so are those in the messages: 10.0 / 1024 GiB
    // appears as 10 MB.
    long double memoryGiB;
    int threads;              // 0: refused
    const char* refusalTail;  // the sizes in the refusal
  };
  // At about 0.54e9 bytes per banded solve, 1.1 GiB = 1.18e9 bytes holds two solves but not three,
  // so 4 requested threads become 2; the sparse solver keeps all 4 in the same memory. A mesh is
  // refused only when not even one solve fits.
  const Row rows[] = {
      {"survey mesh, both cores", 100, 200, SolverKind::Banded, 2, 18, 2, ""},
      {"large mesh, memory for two", 200, 400, SolverKind::Banded, 4, 1.1L, 2, ""},
      {"no limit given", 200, 400, SolverKind::Banded, 4, 0, 4, ""},
      {"huge mesh", 1000, 1000, SolverKind::Banded, 2, 6, 0,
       "needs about 30.2 GB of memory for one period, more than the 6 GB this calculation may "
       "use"},
      {"survey mesh in 10 MB", 100, 200, SolverKind::Banded, 2, 10.0L / 1024, 0,
       "needs about 68.5 MB of memory for one period, more than the 10 MB this calculation may "
       "use"},
      {"survey mesh on the dense solver", 100, 200, SolverKind::Dense, 1, 18, 0, ""},
      // The sparse factors of a large mesh take a fraction of its band.
      {"large mesh on the sparse solver, memory for four", 200, 400, SolverKind::Sparse, 4, 1.1L, 4,
       ""},
      {"survey mesh on the sparse solver in 10 MB", 100, 200, SolverKind::Sparse, 2, 10.0L / 1024,
       0, "MB of memory for one period, more than the 10 MB this calculation may use"},
      {"example on the dense solver", 20, 20, SolverKind::Dense, 2, 0.75L, 2, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const MeshModel m = test::uniformMesh(std::vector<long double>(row.ndz, 10),
                                          std::vector<long double>(row.ndy, 10), 6, 10);
    ComputeOptions options = on(row.solver);
    options.memoryBytes = row.memoryGiB * gib;
    if (row.threads > 0) {
      EXPECT_EQ(workersThatFit(m, options, row.requested), row.threads);
      continue;
    }
    try {
      workersThatFit(m, options, row.requested);
      ADD_FAILURE() << "not refused";
    } catch (const ModelCheckError& e) {
      const std::string expected = "A mesh of " + std::to_string(row.ndz) + " x " +
                                   std::to_string(row.ndy) + " cells needs about ";
      // rfind with position 0 can match only at the start of the text, so this is a prefix test.
      EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(row.refusalTail), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("this calculation may use"), std::string::npos)
          << e.what();
    }
  }
}

TEST(FpFaultScope, ClearsOnEntryAndGivesTheCallersFlagsBack) {
  // Raised before the scope opens, so that the scope has a caller's flag to set aside and give
  // back.
  std::feraiseexcept(FE_DIVBYZERO);
  {
    FpFaultScope scope;
    EXPECT_NO_THROW(scope.check());  // a fault of the caller is not this routine's
    DArray rho(2), depth(2);
    rho[1] = 100;
    complex k10{0, 0};
    CArray k1, arg, aex, rz, coa;
    EXPECT_NO_THROW(oned(1e-6L, 1e-13L, rho, depth, 1, k10, k1, arg, aex, rz, coa));
  }
  EXPECT_TRUE(std::fetestexcept(FE_DIVBYZERO));
  // Leaves outer with no flag to give back when it closes at the end of the test.
  clearFpFaults();
  // A routine's fault surfaces even though an inner routine opened its own scope.
  FpFaultScope outer;
  // volatile keeps the division at run time; folded by the compiler, it would set no flag.
  volatile long double zero = 0;
  volatile long double q = 1 / zero;
  (void)q;
  {
    // inner clears the flags on entry and so sees none; on closing it puts the division fault
    // back, where outer.check() finds it.
    FpFaultScope inner;
    EXPECT_NO_THROW(inner.check());
  }
  try {
    outer.check();
    ADD_FAILURE() << "no fault";
  } catch (const FloatingPointError& error) {
    EXPECT_STREQ(error.what(), "Division by zero");
  }
  // Removes the fault raised on purpose, so that it cannot reach a later test in the same process.
  clearFpFaults();
}

// The example model on three of its periods, against the results of all 13 at 21
// significant digits. The same code on x86-64 reproduces them to the bit; the tolerance of
// 1e-15 relative leaves room for a libm whose last bits of expl or cosl differ, and still
// catches any change in the formulas or the pivoting.
TEST(ComputeResponses, ExampleModelMatchesItsGoldenResults) {
  MeshModel m = test::exampleMesh();
  const DArray all = test::examplePeriods();
  const std::string name = "example_response.txt";
  // In this mode the test writes all 13 periods at 19 nodes each and compares nothing. The banded
  // and sparse tests read the same file, so their reference changes with it.
  if (test::regeneratingGolden()) {
    std::vector<std::string> lines{"# period_s node rhoa_ohm_m phase_deg"};
    computeResponses(m, on(SolverKind::Dense), [&](const PeriodResult& r) {
      for (int c = 1; c <= 19; ++c)
        lines.push_back(test::fullDigits(all[r.k]) + " " + std::to_string(c + 1) + " " +
                        test::fullDigits(r.te.rhoa[c]) + " " + test::fullDigits(r.te.phase[c]));
    });
    test::writeLines(test::goldenPath(name), lines);
    return;
  }
  const std::vector<std::string> golden = test::readLines(test::goldenPath(name));
  // One header line and 13 blocks of 19 lines; the index arithmetic below relies on this layout.
  ASSERT_EQ(golden.size(), 1u + 13 * 19);
  const int picked[] = {1, 7, 13};
  // The model now has three periods, so r.k runs from 1 to 3 and picked turns it back into the
  // file's period number: r.k = 2 is period 7.
  test::setPeriods(m, {all[picked[0]], all[picked[1]], all[picked[2]]});
  computeResponses(m, on(SolverKind::Dense), [&](const PeriodResult& r) {
    const DArray& rhoa = r.te.rhoa;
    const DArray& phase = r.te.phase;
    const int period = picked[r.k - 1];
    for (int c = 1; c <= 19; ++c) {
      // For period 7 and c = 3 the index is 1 + 6 * 19 + 3 - 1 = 117.
      std::istringstream line(golden[static_cast<std::size_t>(1 + (period - 1) * 19 + c - 1)]);
      long double t, wantRhoa, wantPhase;
      int node;
      line >> t >> node >> wantRhoa >> wantPhase;
      SCOPED_TRACE("period " + std::to_string(period) + ", node " + std::to_string(node));
      // Value c belongs to node c + 1. A failed ASSERT leaves only the lambda, so later periods
      // are still compared.
      ASSERT_EQ(node, c + 1);
      // Exact comparison works because 21 significant digits identify a long double with a 64-bit
      // mantissa.
      ASSERT_EQ(t, all[period]);
      EXPECT_LE(std::fabs(rhoa[c] - wantRhoa), 1e-15L * wantRhoa) << test::fullDigits(rhoa[c]);
      EXPECT_LE(std::fabs(phase[c] - wantPhase), 1e-15L * std::fabs(wantPhase))
          << test::fullDigits(phase[c]);
    }
  });
}

}  // namespace
}  // namespace quarvel
