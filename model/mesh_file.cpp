#include "model/mesh_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "model/errors.h"
#include "model/number_text.h"
#include "model/store_commands.h"
#include "model/text_reader.h"

namespace quarvel {

namespace {

std::string numbered(const char* what, int n) {
  return what + std::to_string(n);
}

}  // namespace

void readMesh(std::istream& in, ModelStore& store, const std::string& sourceName) {
  TextReader reader(in, sourceName);
  ModelStore m = store;  // replaces `store` only once the whole file has been read

  // 2. Header: nfreq, ndz, ndy, lvatm.
  static const char* const countNames[4] = {"nfreq", "ndz", "ndy", "lvatm"};
  std::int32_t counts[4];
  for (int v = 0; v < 4; ++v)
    counts[v] = reader.readCount(
        [&] { return "header value " + std::to_string(v + 1) + " (" + countNames[v] + ")"; });
  const int headerLine = reader.lastTokenLine();
  reader.skipRestOfLine();
  const auto [nfreq, ndz, ndy, lvatm] = counts;
  if (const std::string problem = countsProblem(nfreq, ndz, ndy, lvatm); !problem.empty())
    reader.fail(headerLine, "header: " + problem);
  m.Edit1 = intText(nfreq);
  m.Edit2 = intText(ndz);
  m.Edit3 = intText(ndy);
  m.Edit4 = intText(lvatm);

  // 3. Periods, s.
  std::vector<long double> values;
  for (int i = 1; i <= nfreq; ++i)
    values.push_back(reader.readReal([&] { return numbered("period ", i); }));
  reader.skipRestOfLine();
  m.StringGrid4.setRowCount(nfreq + 1);
  m.StringGrid4.setCell(0, 0, formatInt(nfreq, 3));
  for (int i = 1; i <= nfreq; ++i) {
    m.StringGrid4.setCell(0, i, intText(i));
    m.StringGrid4.setCell(1, i, formatExp(values[static_cast<std::size_t>(i - 1)], 6, 3));
  }

  // 4. Row thicknesses, m.
  values.clear();
  for (int i = 1; i <= ndz; ++i)
    values.push_back(reader.readReal([&] { return numbered("row thickness ", i); }));
  reader.skipRestOfLine();
  m.StringGrid2.setRowCount(ndz + 1);
  m.StringGrid3.resize(ndy + 2, ndz + 1);
  m.StringGrid2.setCell(0, 0, formatInt(ndz, 3));
  for (int i = 1; i <= ndz; ++i) {
    m.StringGrid2.setCell(0, i, intText(i));
    m.StringGrid3.setCell(0, i, intText(i));
    m.StringGrid2.setCell(1, i, formatFixed(values[static_cast<std::size_t>(i - 1)], 6, 0));
  }

  // 5. Column widths, m; the result tables take their shape.
  values.clear();
  for (int j = 1; j <= ndy; ++j)
    values.push_back(reader.readReal([&] { return numbered("column width ", j); }));
  reader.skipRestOfLine();
  m.StringGrid1.setColumnCount(ndy + 1);
  m.StringGrid1.setCell(0, 0, formatInt(ndy, 3));
  for (int j = 1; j <= ndy; ++j) {
    m.StringGrid1.setCell(j, 0, intText(j));
    m.StringGrid3.setCell(j, 0, intText(j));
    m.StringGrid1.setCell(j, 1, formatFixed(values[static_cast<std::size_t>(j - 1)], 6, 0));
  }
  m.StringGrid3.setCell(ndy + 1, 0, intText(ndy + 1));
  shapeResultTables(m, nfreq, ndy);

  // 6. Resistivities, ohm-m: the air rows get the air resistivity, every ground row is one
  //    record of ndy+1 values.
  const std::string air = formatExp(AirResistivity, 6, 1);
  for (int i = 1; i <= lvatm; ++i)
    for (int j = 1; j <= ndy + 1; ++j) m.StringGrid3.setCell(j, i, air);
  for (int i = lvatm + 1; i <= ndz; ++i) {
    for (int j = 1; j <= ndy + 1; ++j) {
      const long double rho = reader.readReal(
          [&] { return "resistivity row " + std::to_string(i) + ", value " + std::to_string(j); });
      m.StringGrid3.setCell(j, i, formatFixed(rho, 6, 0));
    }
    reader.skipRestOfLine();
  }

  // 7. No results belong to the new model yet.
  for (TextTable* results : {&m.StringGrid5, &m.StringGrid10})
    for (int i = 1; i <= nfreq; ++i)
      for (int c = 1; c <= ndy - 1; ++c) results->setCell(c, i, std::string());

  // 8. Ground elevation: metres in the file, kilometres in the store.
  const long double elevationM = reader.readReal([] { return std::string("elevation"); });
  reader.skipRestOfLine();
  m.Edit18 = formatGeneral(elevationM / 1000.0L);

  // 9. Site count.
  const std::int32_t nsite = reader.readCount([] { return std::string("site count"); });
  const int siteCountLine = reader.lastTokenLine();
  reader.skipRestOfLine();
  if (nsite < 0)
    reader.fail(siteCountLine,
                "site count: " + intText(nsite) + " is negative (a count cannot be)");
  if (nsite > MaxSites)
    reader.fail(siteCountLine, "site count: " + intText(nsite) + " sites, at most " +
                                   intText(MaxSites) + " are allowed");
  m.Edit16 = intText(nsite);
  m.StringGrid6.resize(3, nsite + 1);
  m.StringGrid9.resize(3, nsite + 1);
  m.StringGrid9.setCell(0, 0, intText(nsite));

  // 10. Site positions (node numbers).
  for (int i = 1; i <= nsite; ++i) {
    const std::int32_t position = reader.readCount([&] { return numbered("site position ", i); });
    m.StringGrid6.setCell(1, i, intText(position));
    m.StringGrid9.setCell(1, i, intText(position));
  }
  reader.skipRestOfLine();

  // 11. Site names, one whole line each.
  for (int i = 1; i <= nsite; ++i) {
    std::string name = reader.readLine();
    m.StringGrid6.setCell(0, i, intText(i));
    m.StringGrid6.setCell(2, i, name);
    m.StringGrid9.setCell(2, i, std::move(name));
  }

  // 12. The file has been read to its end.
  m.MeshLoaded = true;
  store = std::move(m);
}

void readMeshFile(const std::string& path, ModelStore& store) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error))
    throw FileError("File not found: " + path + " is a folder, not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileError("File not found: " + path);
  readMesh(in, store, path);
}

namespace {

// A cell that the counts ask for; a table smaller than its count cannot be saved.
const std::string& savedCell(const TextTable& table, const char* tableName, int column, int row) {
  if (column >= table.columnCount() || row >= table.rowCount())
    throw ModelError("Cannot save: the " + std::string(tableName) + " has no cell (" +
                     std::to_string(column) + ", " + std::to_string(row) +
                     "); the counts ask for more than it holds");
  return table.cell(column, row);
}

std::int32_t savedCount(const std::string& text, const char* what, const char* name) {
  const std::int32_t value = textToInt(text, what);
  if (value < 0)
    throw ModelError("Cannot save: " + std::string(name) + " = " + intText(value) +
                     " is negative (a count cannot be)");
  return value;
}

}  // namespace

void writeMesh(std::ostream& out, const ModelStore& store) {
  constexpr const char* eol = "\r\n";
  out << store.Edit1 << ' ' << store.Edit2 << ' ' << store.Edit3 << ' ' << store.Edit4 << eol;

  const std::int32_t nfreq = savedCount(store.Edit1, "number of periods", "nfreq");
  for (int i = 1; i <= nfreq; ++i) out << savedCell(store.StringGrid4, "period table", 1, i) << ' ';
  out << eol;

  const std::int32_t ndz = savedCount(store.Edit2, "number of cell rows", "ndz");
  for (int i = 1; i <= ndz; ++i)
    out << savedCell(store.StringGrid2, "thickness table", 1, i) << ' ';
  out << eol;

  const std::int32_t ndy = savedCount(store.Edit3, "number of cell columns", "ndy");
  for (int j = 1; j <= ndy; ++j) out << savedCell(store.StringGrid1, "width table", j, 1) << ' ';
  out << eol;

  const std::int32_t lvatm = savedCount(store.Edit4, "number of air rows", "lvatm");
  if (lvatm > ndz)
    throw ModelError("Cannot save: lvatm = " + intText(lvatm) + " is above ndz = " + intText(ndz) +
                     " (there cannot be more air rows than rows)");
  for (int i = lvatm + 1; i <= ndz; ++i) {
    for (int j = 1; j <= ndy + 1; ++j)
      out << savedCell(store.StringGrid3, "resistivity table", j, i) << "  ";
    out << eol;
  }

  out << formatGeneral(textToFloat(store.Edit18, "elevation") * 1000.0L) << eol;
  out << store.Edit16 << eol;

  const std::int32_t nsite = savedCount(store.Edit16, "number of MT sites", "nsite");
  if (nsite > MaxSites)
    throw ModelError("Cannot save: " + intText(nsite) + " sites, at most " + intText(MaxSites) +
                     " are allowed");
  for (int i = 1; i <= nsite; ++i) out << savedCell(store.StringGrid6, "site table", 1, i) << "  ";
  out << eol;
  for (int i = 1; i <= nsite; ++i) out << savedCell(store.StringGrid6, "site table", 2, i) << eol;

  if (!out) throw FileError("Invalid output: the mesh file could not be written");
}

namespace {

[[noreturn]] void saveFailed(int error, const std::string& path) {
  throw FileError(std::generic_category().message(error) + " (saving " + path + ")");
}

// Mode that a newly created file would get: the target's own mode when it exists.
mode_t modeForNewFile(const std::string& path) {
  struct stat target {};
  if (::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) return target.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void saveMeshFile(const ModelStore& store, const std::string& path) {
  // Every line is formed first: a count or elevation that does not convert ends the save
  // before any file is touched.
  std::ostringstream text;
  writeMesh(text, store);
  const std::string data = text.str();

  // Write a temporary file beside the target, flush it to the disk, then rename it over
  // the target; on any failure the temporary file is removed and the target is untouched.
  const std::filesystem::path target(path);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string tempName = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(tempName.data());
  if (fd < 0) saveFailed(errno, path);

  int error = 0;
  const char* next = data.data();
  std::size_t left = data.size();
  while (left > 0 && error == 0) {
    const ssize_t written = ::write(fd, next, left);
    if (written < 0) {
      if (errno != EINTR) error = errno;
    } else {
      next += written;
      left -= static_cast<std::size_t>(written);
    }
  }
  if (error == 0 && ::fchmod(fd, modeForNewFile(path)) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(tempName.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(tempName.c_str());
    saveFailed(error, path);
  }
}

}  // namespace quarvel
