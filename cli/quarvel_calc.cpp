// quarvel-calc: computes the TE response of a mesh file without the window.
//
//   quarvel-calc [--csv FILE] [--solver banded|dense] [MODEL.msh]
//   quarvel-calc --diagnostics
//
// Prints the Rho TE and Phase TE tables as the window shows them (node numbers 2..ndy
// across, one row per period, "%6.1f" cells); --csv also writes every value at full
// precision. Progress goes to stderr. Exit code 0 on success, 1 on bad input or a failed
// calculation, 2 on a bad command line.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "model/calc_input.h"
#include "model/mesh_file.h"
#include "model/model_store.h"
#include "model/number_text.h"
#include "numerics/diagnostics.h"
#include "numerics/forward.h"

namespace {

using quarvel::DArray;

constexpr const char* Usage =
    "Usage: quarvel-calc [--csv FILE] [--solver banded|dense] [MODEL.msh]\n"
    "       quarvel-calc --diagnostics\n"
    "Computes the TE apparent resistivity and phase of a mesh file for every period and\n"
    "prints them as the Rho TE and Phase TE tables. Without MODEL.msh it computes the\n"
    "example mesh file.\n"
    "  --csv FILE       also write period, node, apparent resistivity and phase of every\n"
    "                   node at full precision to FILE\n"
    "  --solver KIND    banded (default) or dense, the slow reference solver\n"
    "  --diagnostics    print the four numerical self-tests and stop\n";

struct Options {
  std::string model;
  std::string csv;
  quarvel::SolverKind solver = quarvel::SolverKind::Banded;
  bool diagnostics = false;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Options parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "-h" || arg == "--help") {
      std::cout << Usage;
      std::exit(0);
    } else if (arg == "--csv") {
      options.csv = value();
    } else if (arg == "--solver") {
      const std::string kind = value();
      if (kind == "dense")
        options.solver = quarvel::SolverKind::Dense;
      else if (kind == "banded")
        options.solver = quarvel::SolverKind::Banded;
      else
        throw UsageError("unknown solver \"" + kind + "\": expected dense or banded");
    } else if (arg == "--diagnostics") {
      options.diagnostics = true;
    } else if (!arg.empty() && arg[0] == '-') {
      throw UsageError("unknown option " + arg);
    } else if (options.model.empty()) {
      options.model = arg;
    } else {
      throw UsageError("more than one model file: " + options.model + " and " + arg);
    }
  }
  return options;
}

// The example mesh file of the source tree, or of the working directory.
std::string defaultModel() {
  const std::string inSource = QUARVEL_EXAMPLE_MODEL;
  if (std::filesystem::exists(inSource)) return inSource;
  return "examples/example.msh";
}

// One result table: a header row of node numbers, then a row per period.
void printTable(const std::string& title, const std::vector<DArray>& rows, int ndy) {
  std::cout << title << '\n';
  std::string header = "  k";
  for (int c = 1; c <= ndy - 1; ++c) header += ' ' + quarvel::formatInt(c + 1, 6);
  std::cout << header << '\n';
  for (std::size_t k = 0; k < rows.size(); ++k) {
    std::string line = quarvel::formatInt(static_cast<long long>(k + 1), 3);
    for (int c = 1; c <= ndy - 1; ++c) line += ' ' + quarvel::formatFixed(rows[k][c], 6, 1);
    std::cout << line << '\n';
  }
}

std::string fullPrecision(long double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.21Lg", value);
  return buffer;
}

// The CSV file: written beside its target and renamed into place only when complete, so
// an existing file is replaced whole or not at all. Opened before the calculation, so
// that a path that cannot be written is refused at once.
class CsvOutput {
 public:
  explicit CsvOutput(const std::string& path) : path_(path), temporary_(path + ".tmp") {
    out_.open(temporary_, std::ios::binary | std::ios::trunc);
    if (!out_) throw std::runtime_error("Cannot write " + path_ + ": the file cannot be created");
    out_ << "period_s,node,rhoa_ohm_m,phase_deg\n";
  }
  ~CsvOutput() {
    if (!done_) {
      out_.close();
      std::error_code ignored;
      std::filesystem::remove(temporary_, ignored);
    }
  }
  CsvOutput(const CsvOutput&) = delete;
  CsvOutput& operator=(const CsvOutput&) = delete;

  /// One period: a row per node column c = 1..ndy-1 (node number c+1).
  void addPeriod(long double periodS, const DArray& rhoa, const DArray& phase, int ndy) {
    for (int c = 1; c <= ndy - 1; ++c)
      out_ << fullPrecision(periodS) << ',' << c + 1 << ',' << fullPrecision(rhoa[c]) << ','
           << fullPrecision(phase[c]) << '\n';
  }

  /// Closes the file and moves it into place.
  void commit() {
    out_.close();
    if (!out_) throw std::runtime_error("Cannot write " + path_ + ": writing failed");
    std::filesystem::rename(temporary_, path_);
    done_ = true;
  }

 private:
  std::string path_;
  std::string temporary_;
  std::ofstream out_;
  bool done_ = false;
};

int run(const Options& options) {
  if (options.diagnostics) {
    bool first = true;
    for (auto test : {quarvel::diagnosticOnedz, quarvel::diagnosticOned, quarvel::diagnosticMt1de,
                      quarvel::diagnosticCoeft}) {
      if (!first) std::cout << '\n';
      first = false;
      for (const std::string& line : test()) std::cout << line << '\n';
    }
    return 0;
  }

  const std::string path = options.model.empty() ? defaultModel() : options.model;
  quarvel::ModelStore store;
  quarvel::readMeshFile(path, store);
  const quarvel::CalcModel model = quarvel::readCalcModel(store);

  const int ndy = model.mesh.ndy;
  std::unique_ptr<CsvOutput> csv;
  if (!options.csv.empty()) csv = std::make_unique<CsvOutput>(options.csv);
  std::vector<DArray> rhoa;
  std::vector<DArray> phase;
  quarvel::computeResponses(model.mesh, model.periodS, model.nfreq, options.solver,
                            [&](int k, const DArray& r, const DArray& p) {
                              std::cerr << "period " << k << " of " << model.nfreq << '\n';
                              rhoa.push_back(r);
                              phase.push_back(p);
                              if (csv) csv->addPeriod(model.periodS[k], r, p, ndy);
                            });

  printTable("Rho TE", rhoa, ndy);
  std::cout << '\n';
  printTable("Phase TE", phase, ndy);
  if (csv) csv->commit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(parseOptions(argc, argv));
  } catch (const UsageError& error) {
    std::cerr << "quarvel-calc: " << error.what() << '\n' << Usage;
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "quarvel-calc: " << error.what() << '\n';
    return 1;
  }
}
