// quarvel-calc: computes the TE response of a mesh file without the window.
//
//   quarvel-calc [--csv FILE] [--solver sparse|banded|dense] [--threads N] [--memory SIZE]
//                [MODEL.msh]
//   quarvel-calc --diagnostics
//
// Prints the Rho TE and Phase TE tables as the window shows them (node numbers 2..ndy
// across, one row per period, "%6.1f" cells); --csv also writes every value at full
// precision. Progress goes to stderr, and so do the notes of a period (a solve the sparse
// solver handed to the band solver, for instance). Exit code 0 on success, 1 on bad input or a
// failed calculation, 2 on a bad command line.

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "model/atomic_file.h"
#include "model/machine.h"
#include "model/mesh_file.h"
#include "model/number_text.h"
#include "model/response_tables.h"
#include "numerics/diagnostics.h"
#include "numerics/pipeline.h"

namespace {

constexpr const char* Usage =
    "Usage: quarvel-calc [--csv FILE] [--solver sparse|banded|dense] [--threads N]\n"
    "                    [--memory SIZE] [MODEL.msh]\n"
    "       quarvel-calc --diagnostics\n"
    "Computes the TE apparent resistivity and phase of a mesh file for every period and\n"
    "prints them as the Rho TE and Phase TE tables. Without MODEL.msh it computes the\n"
    "example mesh file.\n"
    "  --csv FILE       also write period, node, apparent resistivity and phase of every\n"
    "                   node at full precision to FILE\n"
    "  --solver KIND    sparse (default), banded (80-bit band LU, slower) or dense (the\n"
    "                   slow reference)\n"
    "  --threads N      periods computed at once (default: one per processor core)\n"
    "  --memory SIZE    memory the solves may take together, e.g. 512MB or 2GB (default:\n"
    "                   three quarters of this computer's memory)\n"
    "  --diagnostics    print the four numerical self-tests and stop\n";

struct Options {
  std::string model;
  std::string csv;
  quarvel::ComputeOptions compute;
  bool diagnostics = false;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "512MB", "2GB", "1.5G", "4096": binary units K, M, G, T, with or without a "B".
long double parseMemory(const std::string& text) {
  std::size_t end = 0;
  while (end < text.size() &&
         (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
    ++end;
  const auto number = quarvel::parseRealToken(text.substr(0, end));
  std::string unit = text.substr(end);
  if (!unit.empty() && (unit.back() == 'B' || unit.back() == 'b')) unit.pop_back();
  long double scale = 0;
  if (unit.empty()) scale = 1;
  if (unit == "K" || unit == "k") scale = 1024.0L;
  if (unit == "M" || unit == "m") scale = 1024.0L * 1024.0L;
  if (unit == "G" || unit == "g") scale = 1024.0L * 1024.0L * 1024.0L;
  if (unit == "T" || unit == "t") scale = 1024.0L * 1024.0L * 1024.0L * 1024.0L;
  if (!number || !(*number > 0) || scale == 0)
    throw UsageError("--memory needs a size such as 512MB or 2GB, not \"" + text + "\"");
  return *number * scale;
}

Options parseOptions(int argc, char** argv) {
  Options options;
  options.compute.threads = quarvel::processorCores();
  options.compute.memoryBytes = quarvel::defaultMemoryBudget();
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
      if (kind == "sparse")
        options.compute.solver = quarvel::SolverKind::Sparse;
      else if (kind == "banded")
        options.compute.solver = quarvel::SolverKind::Banded;
      else if (kind == "dense")
        options.compute.solver = quarvel::SolverKind::Dense;
      else
        throw UsageError("unknown solver \"" + kind + "\": expected sparse, banded or dense");
    } else if (arg == "--threads") {
      const std::string count = value();
      const auto threads = quarvel::parseIntToken(count);
      if (!threads || *threads < 1)
        throw UsageError("--threads needs a whole number of at least 1, not \"" + count + "\"");
      options.compute.threads = *threads;
    } else if (arg == "--memory") {
      options.compute.memoryBytes = parseMemory(value());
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

// Refuses at once an output path whose folder cannot take a new file, before any period.
void checkWritable(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  if (::access(folder.c_str(), W_OK) != 0)
    throw std::runtime_error("Cannot write " + path + ": " +
                             std::generic_category().message(errno));
}

void printTable(const std::string& title, const quarvel::ResponseSet& results,
                quarvel::Quantity quantity) {
  std::cout << title << '\n';
  for (const std::string& line : quarvel::resultTableLines(results, quarvel::Mode::TE, quantity))
    std::cout << line << '\n';
}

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
  const quarvel::MeshModel model = quarvel::readMeshModelFile(path);
  if (!options.csv.empty()) checkWritable(options.csv);

  const quarvel::ResponseSet results =
      quarvel::computeResponseSet(model, options.compute, [&](const quarvel::PeriodResult& r) {
        std::cerr << "period " << r.k << " of " << model.nfreq << '\n';
        for (const std::string& note : r.notes) std::cerr << note << '\n';
      });

  printTable("Rho TE", results, quarvel::Quantity::ApparentResistivity);
  std::cout << '\n';
  printTable("Phase TE", results, quarvel::Quantity::Phase);
  if (!options.csv.empty()) {
    try {
      quarvel::writeFileAtomically(options.csv, quarvel::responseCsv(results));
    } catch (const std::exception& error) {
      throw std::runtime_error("Cannot write " + options.csv + ": " + error.what());
    }
  }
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
