#include "model/edi_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

#include "model/errors.h"
#include "model/input_file.h"
#include "model/number_text.h"

namespace quarvel {

namespace {

using Complex = std::complex<double>;

constexpr double Pi = 3.14159265358979323846;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
/// The EMPTY marker of the standard, taken as empty also when a file declares another.
constexpr double StandardEmpty = 1.0e32;

bool isBlank(char ch) {
  return static_cast<unsigned char>(ch) < 33;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& ch : result)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return result;
}

std::string unquote(std::string_view text) {
  text = trim(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    text = trim(text.substr(1, text.size() - 2));
  return std::string(text);
}

/// A line of the file: its text (line end removed) and number, from 1.
struct SourceLine {
  std::string_view text;
  int number = 0;
};

/// A blank-separated word of the file and where it stands.
struct Token {
  std::string_view text;
  int line = 0;
  int column = 0;  // from 1
};

/// KEY=VALUE of a header or section line; the key upper-cased, the value unquoted.
struct Option {
  std::string key;
  std::string value;
};

/// One ">NAME ..." block: its header options, the options of its body lines before the
/// "//N" marker, and the words after that marker.
struct Block {
  std::string name;  // upper-cased, without '>'
  int line = 0;
  std::vector<Option> options;
  bool counted = false;  // a "//N" marker was found
  long long count = 0;
  int countLine = 0;
  std::vector<Token> values;

  /// The value of option `key`, or nullptr.
  const std::string* option(std::string_view key) const {
    for (const Option& o : options)
      if (o.key == key) return &o.value;
    return nullptr;
  }
};

/// Splits at CR LF, LF or a lone CR; a character 26 ends the text.
std::vector<SourceLine> splitLines(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte order mark
  if (const auto eof = text.find('\x1a'); eof != std::string_view::npos) text = text.substr(0, eof);
  std::vector<SourceLine> lines;
  std::size_t start = 0;
  int number = 1;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    lines.push_back({text.substr(start, end - start), number++});
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      ++end;
    start = end + 1;
  }
  return lines;
}

/// The words of `text`, which begins at column `firstColumn` of line `line`.
void appendTokens(std::string_view text, int line, int firstColumn, std::vector<Token>& tokens) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isBlank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !isBlank(text[i])) ++i;
    if (i > start)
      tokens.push_back(
          {text.substr(start, i - start), line, firstColumn + static_cast<int>(start)});
  }
}

/// Position of "//" outside double quotes, or npos.
std::size_t findCountMarker(std::string_view text) {
  bool quoted = false;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (!quoted && text[i] == '/' && text[i + 1] == '/') return i;
  }
  return std::string_view::npos;
}

/// KEY=VALUE pairs of `text`: blanks may stand around "=", a value runs to the key of the
/// next pair (so it may hold blanks: LAT=00:00: 0.00) and may be quoted.
void appendOptions(std::string_view text, std::vector<Option>& options) {
  std::vector<std::size_t> equals;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (!quoted && text[i] == '=') equals.push_back(i);
  }
  // The key of each "=": the word right before it.
  std::vector<std::size_t> keyStarts;
  for (const std::size_t eq : equals) {
    std::size_t end = eq;
    while (end > 0 && isBlank(text[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && !isBlank(text[start - 1]) && text[start - 1] != '=') --start;
    keyStarts.push_back(start);
  }
  for (std::size_t k = 0; k < equals.size(); ++k) {
    std::size_t keyEnd = equals[k];
    while (keyEnd > keyStarts[k] && isBlank(text[keyEnd - 1])) --keyEnd;
    const std::size_t valueEnd = k + 1 < equals.size() ? keyStarts[k + 1] : text.size();
    const std::size_t valueStart = std::min(equals[k] + 1, valueEnd);
    options.push_back({upper(text.substr(keyStarts[k], keyEnd - keyStarts[k])),
                       unquote(text.substr(valueStart, valueEnd - valueStart))});
  }
}

/// A warning or error message: "line N, what (file F)"; without the line when it is 0.
std::string located(int line, std::string_view what, const std::string& file) {
  std::string message = line > 0 ? "line " + std::to_string(line) + ", " : std::string();
  message += what;
  if (!file.empty()) message += " (file " + file + ")";
  return message;
}

/// The shortest text that reads back as `value`; empty for NaN.
std::string shortestText(double value) {
  if (std::isnan(value)) return "";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

/// Frequency text for messages: "10 Hz".
std::string hzText(double frequencyHz) {
  return shortestText(frequencyHz) + " Hz";
}

/// Median of the finite values, NaN when there is none.
double median(std::vector<double> values) {
  values.erase(
      std::remove_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); }),
      values.end());
  if (values.empty()) return NaN;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

/// An angle in degrees brought into (-180, 180] (NaN stays NaN).
double wrapDegrees(double angle) {
  angle = std::fmod(angle, 360.0);
  if (angle > 180.0) angle -= 360.0;
  if (angle <= -180.0) angle += 360.0;
  return angle;
}

/// Apparent resistivity, phase and their errors of one element at one period.
struct CurvePoint {
  double rho = NaN;
  double rhoError = NaN;
  double phase = NaN;
  double phaseError = NaN;
};

void appendPoint(SoundingCurve& curve, const CurvePoint& p) {
  curve.rhoaOhmM.push_back(p.rho);
  curve.rhoaErrorOhmM.push_back(p.rhoError);
  curve.phaseDeg.push_back(p.phase);
  curve.phaseErrorDeg.push_back(p.phaseError);
}

/// Drops the arrays of a curve that hold no value at all (the quantity was not observed).
void dropEmptyArrays(SoundingCurve& curve) {
  for (std::vector<double>* values :
       {&curve.rhoaOhmM, &curve.rhoaErrorOhmM, &curve.phaseDeg, &curve.phaseErrorDeg})
    if (std::none_of(values->begin(), values->end(), [](double v) { return !std::isnan(v); }))
      values->clear();
}

constexpr const char* ElementNames[ZElementCount] = {"ZXX", "ZXY", "ZYX", "ZYY"};

/// Roles of the channels of a spectra matrix, as positions in it (-1: absent).
struct ChannelRoles {
  int hx = -1, hy = -1, ex = -1, ey = -1;
  int rx = -1, ry = -1;  // the reference pair; the local hx, hy when absent
};

class EdiReader {
 public:
  EdiReader(std::string_view text, std::string sourceName, const EdiReadOptions& options)
      : lines_(splitLines(text)), file_(std::move(sourceName)), options_(options) {}

  EdiData read() {
    // 1. Cut the file into blocks.
    collectBlocks();
    // 2. Header facts: site name and EMPTY marker.
    readHead();
    // 3. The curves, from the first source present in the order of precedence.
    EdiData data;
    if (hasAny({"ZXYR", "ZXYI", "ZYXR", "ZYXI", "ZXXR", "ZXXI", "ZYYR", "ZYYI"})) {
      data.source = EdiSource::Impedance;
      data.impedance = impedanceFromBlocks();
      data.sounding = soundingFromImpedance(*data.impedance);
    } else if (hasAny({"RHOXY", "RHOYX", "PHSXY", "PHSYX"})) {
      data.source = EdiSource::ResistivityPhase;
      data.sounding = soundingFromResistivityPhase();
    } else if (!spectra_.empty()) {
      data.source = EdiSource::Spectra;
      data.impedance = impedanceFromSpectra();
      data.sounding = soundingFromImpedance(*data.impedance);
    } else {
      fail(lines_.empty() ? 1 : lines_.back().number, 0,
           "no impedance (>ZXYR), apparent resistivity (>RHOXY) or spectra (>SPECTRA) blocks",
           "an EDI data block", "");
    }
    data.sounding.site = site_;
    data.warnings = std::move(warnings_);
    return data;
  }

 private:
  [[noreturn]] void fail(int line, int column, std::string_view what, std::string expected,
                         std::string seen) const {
    throw ParseError("Invalid input: " + located(line, what, file_), file_, line, column,
                     std::move(expected), std::move(seen));
  }

  void warn(int line, std::string_view what) {
    warnings_.push_back({file_, line, located(line, what, file_)});
  }

  // --- Blocks ------------------------------------------------------------------------------

  void collectBlocks() {
    Block* current = nullptr;
    bool seenBlock = false;
    for (const SourceLine& line : lines_) {
      const std::string_view text = trim(line.text);
      if (text.empty()) continue;
      if (text.front() == '>') {
        if (text.size() > 1 && text[1] == '!') continue;  // a comment >!...!
        seenBlock = true;
        Block block = headerBlock(text, line);
        if (block.name == "END") return;
        current = store(std::move(block));
        continue;
      }
      if (!seenBlock)
        fail(line.number, 1, "an EDI file begins with >HEAD", ">HEAD",
             std::string(text.substr(0, 40)));
      if (current == nullptr || current->name == "INFO") continue;
      bodyLine(*current, line);
    }
    if (!seenBlock) fail(1, 0, "an EDI file begins with >HEAD", ">HEAD", "");
  }

  Block headerBlock(std::string_view text, const SourceLine& line) {
    Block block;
    block.line = line.number;
    std::size_t i = 1;
    while (i < text.size() && isBlank(text[i])) ++i;
    const std::size_t nameStart = i;
    while (i < text.size() && !isBlank(text[i]) && text[i] != '/') ++i;
    block.name = upper(text.substr(nameStart, i - nameStart));
    std::string_view rest = text.substr(i);
    const std::size_t marker = findCountMarker(rest);
    appendOptions(rest.substr(0, marker), block.options);
    if (marker != std::string_view::npos) {
      const int restColumn =
          static_cast<int>(text.data() - line.text.data()) + static_cast<int>(i) + 1;
      countMarker(block, rest.substr(marker), line.number, restColumn + static_cast<int>(marker));
    }
    return block;
  }

  // "//N" (blanks allowed after the slashes) and any words after it.
  void countMarker(Block& block, std::string_view text, int line, int column) {
    std::size_t i = 2;
    while (i < text.size() && isBlank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !isBlank(text[i])) ++i;
    const std::string_view countText = text.substr(start, i - start);
    const auto count = parseIntToken(countText);
    if (!count || *count < 0)
      fail(line, column + static_cast<int>(start), ">" + block.name + ": a count after //",
           "a whole number", std::string(countText));
    block.counted = true;
    block.count = *count;
    block.countLine = line;
    appendTokens(text.substr(i), line, column + static_cast<int>(i), block.values);
  }

  void bodyLine(Block& block, const SourceLine& line) {
    const std::string_view text = trim(line.text);
    const int column = static_cast<int>(text.data() - line.text.data()) + 1;
    if (block.counted) {
      appendTokens(text, line.number, column, block.values);
    } else if (text.substr(0, 2) == "//") {
      countMarker(block, text, line.number, column);
    } else if (block.name.empty() || block.name.front() == '=' || block.name == "HEAD" ||
               block.name == "HMEAS" || block.name == "EMEAS") {
      appendOptions(text, block.options);
    } else if (isDataBlock(block.name)) {
      fail(line.number, column, ">" + block.name + ": a count //N before its values", "//N",
           std::string(text.substr(0, 40)));
    }
  }

  Block* store(Block block) {
    const std::string& name = block.name;
    if (name == "SPECTRA") {
      spectra_.push_back(std::move(block));
      return &spectra_.back();
    }
    if (name == "HMEAS" || name == "EMEAS") {
      measurements_.push_back(std::move(block));
      return &measurements_.back();
    }
    const auto found = blocks_.find(name);
    if (found != blocks_.end()) {
      // Repeated blocks of no interest (several >INFO, unknown ones) are harmless.
      if (isDataBlock(name))
        fail(block.line, 1,
             ">" + name + " appears twice (first on line " + std::to_string(found->second.line) +
                 ")",
             "one >" + name + " block", ">" + name);
      found->second = std::move(block);
      return &found->second;
    }
    return &blocks_.emplace(name, std::move(block)).first->second;
  }

  static bool isDataBlock(const std::string& name) {
    static const char* const used[] = {"FREQ",  "ZROT",      "RHOROT",    "RHOXY",
                                       "RHOYX", "RHOXY.ERR", "RHOYX.ERR", "PHSXY",
                                       "PHSYX", "PHSXY.ERR", "PHSYX.ERR", "=SPECTRASECT"};
    if (std::find(std::begin(used), std::end(used), name) != std::end(used)) return true;
    for (const char* element : ElementNames)
      for (const char* part : {"R", "I", ".VAR"})
        if (name == std::string(element) + part) return true;
    return false;
  }

  const Block* block(const std::string& name) const {
    const auto found = blocks_.find(name);
    return found == blocks_.end() ? nullptr : &found->second;
  }

  bool hasAny(std::initializer_list<const char*> names) const {
    return std::any_of(names.begin(), names.end(),
                       [&](const char* n) { return block(n) != nullptr; });
  }

  // --- Header --------------------------------------------------------------------------------

  void readHead() {
    if (const Block* head = block("HEAD")) {
      if (const std::string* id = head->option("DATAID")) site_ = *id;
      if (const std::string* empty = head->option("EMPTY")) {
        const auto value = parseRealToken(trim(*empty));
        if (!value) fail(head->line, 0, "EMPTY= is not a number", "a number", *empty);
        empty_ = static_cast<double>(*value);
      }
    }
    for (const char* section : {"=MTSECT", "=SPECTRASECT"})
      if (const Block* s = block(section); s != nullptr && site_.empty())
        if (const std::string* id = s->option("SECTID")) site_ = *id;
  }

  bool isEmptyValue(long double value) const {
    const auto near = [&](double marker) {
      return std::fabs(value - marker) <= 1e-6L * std::fabs(static_cast<long double>(marker));
    };
    return near(StandardEmpty) || (empty_ != 0 && near(empty_));
  }

  /// The N values of a counted block, NaN where the file puts its EMPTY marker.
  std::vector<double> numbers(const Block& b, std::size_t expected) const {
    if (!b.counted) fail(b.line, 0, ">" + b.name + ": a count //N", "//N", "");
    if (static_cast<std::size_t>(b.count) != expected)
      fail(b.countLine, 0,
           ">" + b.name + " holds //" + std::to_string(b.count) + " values, but the file has " +
               std::to_string(expected) + " frequencies",
           "//" + std::to_string(expected), "//" + std::to_string(b.count));
    return numbers(b);
  }

  std::vector<double> numbers(const Block& b) const {
    if (b.values.size() != static_cast<std::size_t>(b.count)) {
      const int line = b.values.empty() ? b.countLine : b.values.back().line;
      fail(line, 0,
           ">" + b.name + ": //" + std::to_string(b.count) + " promises " +
               std::to_string(b.count) + " values, the block holds " +
               std::to_string(b.values.size()),
           std::to_string(b.count) + " values", std::to_string(b.values.size()) + " values");
    }
    std::vector<double> result;
    result.reserve(b.values.size());
    for (const Token& token : b.values) {
      const auto value = parseRealToken(token.text);
      if (!value)
        fail(token.line, token.column,
             ">" + b.name + ": \"" + std::string(token.text) + "\" is not a number", "a number",
             std::string(token.text));
      if (isEmptyValue(*value)) {
        result.push_back(NaN);
        continue;
      }
      if (!(std::fabs(*value) <= std::numeric_limits<double>::max()))
        fail(token.line, token.column,
             ">" + b.name + ": " + std::string(token.text) + " is out of range",
             "a number within double precision", std::string(token.text));
      result.push_back(static_cast<double>(*value));
    }
    return result;
  }

  /// The frequencies of the >FREQ block, checked: each positive.
  std::vector<double> frequencies(int neededByLine) const {
    const Block* freq = block("FREQ");
    if (freq == nullptr) fail(neededByLine, 0, "no >FREQ block for the data blocks", ">FREQ", "");
    std::vector<double> values = numbers(*freq);
    for (std::size_t i = 0; i < values.size(); ++i)
      if (!(values[i] > 0))
        fail(freq->values[i].line, freq->values[i].column,
             ">FREQ: frequency " + std::string(freq->values[i].text) + " is not positive",
             "a positive frequency, Hz", std::string(freq->values[i].text));
    return values;
  }

  /// Indices of `frequencies` in ascending order of period.
  static std::vector<std::size_t> byPeriod(const std::vector<double>& frequenciesHz) {
    std::vector<std::size_t> order(frequenciesHz.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return frequenciesHz[a] > frequenciesHz[b];
    });
    return order;
  }

  /// Rotation angles (degrees) named by the ROT= option of `b`; zeros for none.
  std::vector<double> rotation(const Block& b, std::size_t count) {
    const std::string* name = b.option("ROT");
    if (name == nullptr || upper(*name) == "NONE" || name->empty())
      return std::vector<double>(count, 0.0);
    const Block* angles = block(upper(*name));
    if (angles == nullptr) {
      warn(b.line, ">" + b.name + " names the rotation block " + *name +
                       ", which the file lacks: taken as not rotated");
      return std::vector<double>(count, 0.0);
    }
    std::vector<double> values = numbers(*angles, count);
    for (double& v : values)
      if (std::isnan(v)) v = 0;
    return values;
  }

  /// Factor from the units of block `b` to mV/km/nT.
  double unitScale(const Block& b) const {
    const std::string* units = b.option("UNITS");
    if (units == nullptr) return 1.0;
    std::string compact;
    for (char ch : upper(*units))
      if (!isBlank(ch) && ch != '[' && ch != ']' && ch != '(' && ch != ')') compact += ch;
    if (compact == "MV/KM/NT" || compact.empty()) return 1.0;
    // 1 ohm = 1 (V/m)/(A/m); E/B in mV/km/nT = E/H / (mu0 * 1e3).
    if (compact == "OHM" || compact == "OHMS" || compact == "V/A" || compact == "V/M/A/M")
      return 1.0 / (4e-7 * Pi * 1e3);
    fail(b.line, 0, ">" + b.name + ": unknown impedance units " + *units,
         "UNITS=mV/km/nT or UNITS=ohm", *units);
  }

  // --- Impedance blocks ----------------------------------------------------------------------

  EdiImpedance impedanceFromBlocks() {
    const Block* first = nullptr;
    for (const char* element : ElementNames)
      if (first == nullptr) first = block(std::string(element) + "R");
    if (first == nullptr) first = block("ZXYI") ? block("ZXYI") : block("ZYXI");
    const std::vector<double> freq = frequencies(first != nullptr ? first->line : 1);
    const std::size_t n = freq.size();
    const std::vector<std::size_t> order = byPeriod(freq);

    EdiImpedance imp;
    for (std::size_t i : order) imp.periodS.push_back(1.0 / freq[i]);
    bool rotationTaken = false;
    for (int e = 0; e < ZElementCount; ++e) {
      const std::string name = ElementNames[e];
      const Block* re = block(name + "R");
      const Block* im = block(name + "I");
      if (re == nullptr && im == nullptr) continue;
      if (re == nullptr || im == nullptr) {
        const Block* present = re != nullptr ? re : im;
        fail(present->line, 0, ">" + present->name + " has no matching >" + name + (re ? "I" : "R"),
             ">" + name + (re ? "I" : "R"), "");
      }
      const double scale = unitScale(*re);
      const double imaginaryScale = unitScale(*im);
      const std::vector<double> r = numbers(*re, n);
      const std::vector<double> m = numbers(*im, n);
      auto& z = imp.z[static_cast<std::size_t>(e)];
      for (std::size_t i : order) z.push_back(Complex(r[i] * scale, m[i] * imaginaryScale));
      if (!rotationTaken || e == static_cast<int>(ZElement::XY)) {
        const std::vector<double> angles = rotation(*re, n);
        imp.rotationDeg.clear();
        for (std::size_t i : order) imp.rotationDeg.push_back(angles[i]);
        rotationTaken = true;
      }
      if (const Block* var = block(name + ".VAR")) {
        const std::vector<double> v = numbers(*var, n);
        auto& variance = imp.variance[static_cast<std::size_t>(e)];
        for (std::size_t i : order) {
          double value = v[i] * scale * scale;
          if (value < 0) {
            warn(var->line, ">" + var->name + ": negative variance at " + hzText(freq[i]) +
                                ", the error there is dropped");
            value = NaN;
          }
          variance.push_back(value);
        }
      }
    }
    return imp;
  }

  // --- Impedance to curves ---------------------------------------------------------------------

  /// The tensor rotated by angle `deg` (clockwise): Z' = R Z R^T; variances of independent
  /// elements carried along.
  static void rotate(std::array<Complex, 4>& z, std::array<double, 4>& var, double deg) {
    if (deg == 0) return;
    const double t = deg * Pi / 180.0;
    const double c = std::cos(t), s = std::sin(t);
    const double cc = c * c, ss = s * s, cs = c * s;
    const Complex xx = z[0], xy = z[1], yx = z[2], yy = z[3];
    z[0] = cc * xx + cs * (xy + yx) + ss * yy;
    z[1] = cc * xy - ss * yx + cs * (yy - xx);
    z[2] = cc * yx - ss * xy + cs * (yy - xx);
    z[3] = cc * yy - cs * (xy + yx) + ss * xx;
    const double vxx = var[0], vxy = var[1], vyx = var[2], vyy = var[3];
    const double c4 = cc * cc, s4 = ss * ss, c2s2 = cc * ss;
    var[0] = c4 * vxx + c2s2 * (vxy + vyx) + s4 * vyy;
    var[1] = c4 * vxy + s4 * vyx + c2s2 * (vxx + vyy);
    var[2] = c4 * vyx + s4 * vxy + c2s2 * (vxx + vyy);
    var[3] = c4 * vyy + c2s2 * (vxy + vyx) + s4 * vxx;
  }

  static CurvePoint curvePoint(Complex z, double variance, double periodS, bool yx) {
    CurvePoint p;
    const double modulus = std::abs(z);
    if (!(modulus > 0) || !std::isfinite(modulus)) return p;
    p.rho = 0.2 * periodS * std::norm(z);
    if (!std::isfinite(p.rho)) return CurvePoint{};  // beyond double precision
    const double phase = std::atan2(z.imag(), z.real()) * 180.0 / Pi;
    p.phase = wrapDegrees(yx ? phase + 180.0 : phase);
    if (variance >= 0) {
      const double s = std::sqrt(variance / 2.0);
      p.rhoError = 2.0 * p.rho * s / modulus;
      p.phaseError = 180.0 / Pi * s / modulus;
      if (!std::isfinite(p.rhoError) || !std::isfinite(p.phaseError))
        p.rhoError = p.phaseError = NaN;
    }
    return p;
  }

  Sounding soundingFromImpedance(const EdiImpedance& imp) {
    const std::size_t n = imp.periodS.size();
    if (options_.strikeDeg) {
      for (int e = 0; e < ZElementCount; ++e)
        if (!imp.has(static_cast<ZElement>(e)))
          throw FileError("Cannot rotate " + file_ + " to a strike: it has no >" +
                          std::string(ElementNames[e]) +
                          " block (rotation needs the whole tensor)");
    }
    Sounding sounding;
    sounding.periodS = imp.periodS;
    SoundingCurve xy, yx;
    bool warnedRotation = false;
    int zeroCount = 0;
    int hugeCount = 0;
    for (std::size_t i = 0; i < n; ++i) {
      std::array<Complex, 4> z;
      std::array<double, 4> var;
      for (std::size_t e = 0; e < 4; ++e) {
        z[e] = imp.z[e].empty() ? Complex(NaN, NaN) : imp.z[e][i];
        var[e] = imp.variance[e].empty() ? NaN : imp.variance[e][i];
      }
      if (options_.strikeDeg) {
        rotate(z, var, *options_.strikeDeg - imp.rotationDeg[i]);
        const bool incomplete =
            std::any_of(z.begin(), z.end(), [](Complex v) { return std::isnan(v.real()); });
        if (incomplete && !warnedRotation) {
          warn(
              0,
              "some periods lack an element of the tensor and cannot be rotated: they are dropped");
          warnedRotation = true;
        }
      }
      const CurvePoint pxy = curvePoint(z[1], var[1], imp.periodS[i], false);
      const CurvePoint pyx = curvePoint(z[2], var[2], imp.periodS[i], true);
      if ((std::abs(z[1]) == 0) || (std::abs(z[2]) == 0)) ++zeroCount;
      for (const auto& [value, point] : {std::pair(z[1], pxy), std::pair(z[2], pyx)})
        if (std::isfinite(std::abs(value)) && std::abs(value) > 0 && std::isnan(point.rho))
          ++hugeCount;
      appendPoint(xy, pxy);
      appendPoint(yx, pyx);
    }
    if (zeroCount > 0)
      warn(0, std::to_string(zeroCount) +
                  " period(s) have a zero impedance, which has no phase: dropped there");
    if (hugeCount > 0)
      warn(0, std::to_string(hugeCount) +
                  " impedance value(s) give an apparent resistivity beyond double precision: "
                  "dropped there");
    dropEmptyArrays(xy);
    dropEmptyArrays(yx);
    sounding.te = options_.swapModes ? yx : xy;
    sounding.tm = options_.swapModes ? xy : yx;
    return sounding;
  }

  // --- Apparent resistivity and phase blocks ----------------------------------------------------

  /// Whether the RHO*.ERR blocks hold errors of log10(rho).
  bool rhoErrorsAreLog10(const std::vector<double>& rho, const std::vector<double>& rhoErr,
                         const std::vector<double>& phaseErr) const {
    switch (options_.rhoErrors) {
      case RhoErrorReading::OhmM:
        return false;
      case RhoErrorReading::Log10:
        return true;
      case RhoErrorReading::Automatic:
        break;
    }
    // With phase errors: which reading matches them (log10 error 0.8686 phi, rho error
    // 2 rho phi, phi the phase error in radians)? Without: log10 when read as ohm-m they
    // would be below 0.1 % of rho.
    std::vector<double> missOhm, missLog, relative;
    for (std::size_t i = 0; i < rho.size(); ++i) {
      if (!(rho[i] > 0) || !(rhoErr[i] > 0)) continue;
      relative.push_back(rhoErr[i] / rho[i]);
      if (i < phaseErr.size() && phaseErr[i] > 0) {
        const double phi = phaseErr[i] * Pi / 180.0;
        missOhm.push_back(std::fabs(std::log(rhoErr[i] / (2.0 * rho[i] * phi))));
        missLog.push_back(std::fabs(std::log(rhoErr[i] / (2.0 / std::log(10.0) * phi))));
      }
    }
    if (!missOhm.empty()) return median(missLog) < median(missOhm);
    const double typical = median(relative);
    return typical < 1e-3;
  }

  struct RhoPhaseBlocks {
    const Block* rho = nullptr;
    const Block* rhoErr = nullptr;
    const Block* phase = nullptr;
    const Block* phaseErr = nullptr;
  };

  Sounding soundingFromResistivityPhase() {
    const RhoPhaseBlocks pairs[2] = {
        {block("RHOXY"), block("RHOXY.ERR"), block("PHSXY"), block("PHSXY.ERR")},
        {block("RHOYX"), block("RHOYX.ERR"), block("PHSYX"), block("PHSYX.ERR")}};
    const Block* first = pairs[0].rho     ? pairs[0].rho
                         : pairs[0].phase ? pairs[0].phase
                         : pairs[1].rho   ? pairs[1].rho
                                          : pairs[1].phase;
    const std::vector<double> freq = frequencies(first->line);
    const std::size_t n = freq.size();
    const std::vector<std::size_t> order = byPeriod(freq);

    const auto valuesOf = [&](const Block* b) {
      return b == nullptr ? std::vector<double>(n, NaN) : numbers(*b, n);
    };
    std::vector<double> values[2][4];
    for (int m = 0; m < 2; ++m) {
      values[m][0] = valuesOf(pairs[m].rho);
      values[m][1] = valuesOf(pairs[m].rhoErr);
      values[m][2] = valuesOf(pairs[m].phase);
      values[m][3] = valuesOf(pairs[m].phaseErr);
      if (options_.strikeDeg) {
        const Block* b = pairs[m].rho ? pairs[m].rho : pairs[m].phase;
        if (b == nullptr) continue;
        for (double angle : rotation(*b, n))
          if (std::fabs(wrapDegrees(*options_.strikeDeg - angle)) > 1e-9)
            throw FileError("Cannot rotate " + file_ +
                            " to a strike: it holds apparent resistivity and phase, not the "
                            "impedance tensor, at a rotation of " +
                            std::to_string(angle) + " degrees");
      }
    }

    // RHO*.ERR of both elements are read the same way: a writer is consistent.
    std::vector<double> rho, rhoErr, phaseErr;
    for (int m = 0; m < 2; ++m) {
      rho.insert(rho.end(), values[m][0].begin(), values[m][0].end());
      rhoErr.insert(rhoErr.end(), values[m][1].begin(), values[m][1].end());
      phaseErr.insert(phaseErr.end(), values[m][3].begin(), values[m][3].end());
    }
    if (rhoErrorsAreLog10(rho, rhoErr, phaseErr)) {
      const Block* errBlock = pairs[0].rhoErr ? pairs[0].rhoErr : pairs[1].rhoErr;
      if (errBlock != nullptr && options_.rhoErrors == RhoErrorReading::Automatic)
        warn(errBlock->line, ">" + errBlock->name +
                                 " read as errors of log10(rho): read as ohm-m they would not "
                                 "match the apparent resistivities and phase errors");
      for (int m = 0; m < 2; ++m)
        for (std::size_t i = 0; i < n; ++i) {
          values[m][1][i] *= std::log(10.0) * values[m][0][i];
          if (!std::isfinite(values[m][1][i])) values[m][1][i] = NaN;
        }
    }

    // The yx phase of most writers lies in the third quadrant; move it by 180 degrees.
    if (pairs[1].phase != nullptr) {
      const double middle = median(values[1][2]);
      if (middle < -90.0 || middle > 180.0)
        for (double& p : values[1][2]) p = wrapDegrees(p + 180.0);
    }

    Sounding sounding;
    SoundingCurve curves[2];
    for (std::size_t i : order) sounding.periodS.push_back(1.0 / freq[i]);
    for (int m = 0; m < 2; ++m) {
      for (std::size_t i : order) {
        CurvePoint p{values[m][0][i], values[m][1][i], values[m][2][i], values[m][3][i]};
        if (!(p.rho > 0) && !std::isnan(p.rho)) {
          warn(pairs[m].rho->line, ">" + pairs[m].rho->name + ": apparent resistivity " +
                                       std::to_string(p.rho) + " at " + hzText(freq[i]) +
                                       " is not positive, dropped");
          p.rho = p.rhoError = NaN;
        }
        if (p.rhoError < 0) p.rhoError = NaN;
        if (p.phaseError < 0) p.phaseError = NaN;
        if (std::isnan(p.rho)) p.rhoError = NaN;
        if (std::isnan(p.phase)) p.phaseError = NaN;
        appendPoint(curves[m], p);
      }
      dropEmptyArrays(curves[m]);
    }
    sounding.te = options_.swapModes ? curves[1] : curves[0];
    sounding.tm = options_.swapModes ? curves[0] : curves[1];
    return sounding;
  }

  // --- Spectra ---------------------------------------------------------------------------------

  /// The CHTYPE of a channel ID from the >HMEAS/>EMEAS lines (IDs compared as numbers when
  /// both are, so 05371.0537 is 5371.0537), or "".
  std::string channelType(std::string_view id) const {
    const auto idValue = parseRealToken(id);
    for (const Block& m : measurements_) {
      const std::string* mid = m.option("ID");
      const std::string* type = m.option("CHTYPE");
      if (mid == nullptr || type == nullptr) continue;
      const auto midValue = parseRealToken(trim(*mid));
      if ((idValue && midValue && *idValue == *midValue) || trim(*mid) == id) return upper(*type);
    }
    return "";
  }

  ChannelRoles channelRoles(const Block* section, std::size_t channels) {
    std::vector<std::string> types;
    if (section != nullptr && section->counted) {
      if (section->values.size() != static_cast<std::size_t>(section->count))
        fail(section->countLine, 0,
             ">=SPECTRASECT: //" + std::to_string(section->count) + " promises " +
                 std::to_string(section->count) + " channel IDs, the section lists " +
                 std::to_string(section->values.size()),
             std::to_string(section->count) + " IDs", std::to_string(section->values.size()));
      for (const Token& id : section->values) types.push_back(channelType(id.text));
    }
    const bool defined =
        types.size() == channels &&
        std::none_of(types.begin(), types.end(), [](const std::string& t) { return t.empty(); });
    if (!defined) {
      static const std::map<std::size_t, std::vector<std::string>> standard = {
          {4, {"HX", "HY", "EX", "EY"}},
          {5, {"HX", "HY", "HZ", "EX", "EY"}},
          {6, {"HX", "HY", "EX", "EY", "RX", "RY"}},
          {7, {"HX", "HY", "HZ", "EX", "EY", "RX", "RY"}}};
      const auto found = standard.find(channels);
      const int line = section != nullptr ? section->line : spectra_.front().line;
      if (found == standard.end())
        fail(line, 0,
             "the spectra channels are not defined by >HMEAS and >EMEAS lines and there are " +
                 std::to_string(channels) + " of them, not 4 to 7",
             "channel IDs defined by >HMEAS/>EMEAS", std::to_string(channels) + " channels");
      types = found->second;
      std::string order;
      for (const std::string& t : types) order += " " + t;
      warn(line,
           "the spectra channels are not all defined by >HMEAS and >EMEAS lines: taken in the "
           "order" +
               order);
    }
    // By position: the first HX, HY, EX, EY are local, a later HX/HY or an RX/RY the
    // reference (one writer lists the remote HX/HY under the local IDs).
    ChannelRoles roles;
    int refEx = -1, refEy = -1;
    for (std::size_t k = 0; k < types.size(); ++k) {
      const int pos = static_cast<int>(k);
      const std::string& t = types[k];
      if (t == "HX")
        (roles.hx < 0 ? roles.hx : roles.rx) = pos;
      else if (t == "HY")
        (roles.hy < 0 ? roles.hy : roles.ry) = pos;
      else if (t == "RX" || t == "RHX")
        roles.rx = pos;
      else if (t == "RY" || t == "RHY")
        roles.ry = pos;
      else if (t == "EX")
        (roles.ex < 0 ? roles.ex : refEx) = pos;
      else if (t == "EY")
        (roles.ey < 0 ? roles.ey : refEy) = pos;
      else if (t == "REX")
        refEx = pos;
      else if (t == "REY")
        refEy = pos;
    }
    if (roles.hx < 0 || roles.hy < 0 || roles.ex < 0 || roles.ey < 0)
      fail(section != nullptr ? section->line : spectra_.front().line, 0,
           "the spectra lack one of the channels HX, HY, EX, EY", "HX, HY, EX and EY channels", "");
    if (roles.rx < 0 || roles.ry < 0) {
      roles.rx = refEx;
      roles.ry = refEy;
    }
    if (roles.rx < 0 || roles.ry < 0) {
      roles.rx = roles.hx;
      roles.ry = roles.hy;
    }
    return roles;
  }

  EdiImpedance impedanceFromSpectra() {
    const Block* section = block("=SPECTRASECT");
    // 1. Every spectra block: frequency, rotation, averages and its N x N matrix.
    struct Estimate {
      double frequencyHz;
      double rotationDeg;
      std::array<Complex, 4> z;
      std::array<double, 4> var;
    };
    std::vector<Estimate> estimates;
    std::size_t channels = 0;
    ChannelRoles roles;
    for (const Block& b : spectra_) {
      const auto option = [&](const char* key, bool required) -> std::optional<double> {
        const std::string* text = b.option(key);
        if (text == nullptr) {
          if (required)
            fail(b.line, 0, ">SPECTRA: no " + std::string(key) + "=", std::string(key) + "=", "");
          return std::nullopt;
        }
        const auto value = parseRealToken(trim(*text));
        if (!value)
          fail(b.line, 0, ">SPECTRA: " + std::string(key) + "=" + *text + " is not a number",
               "a number", *text);
        return static_cast<double>(*value);
      };
      const double frequency = *option("FREQ", true);
      if (!(frequency > 0))
        fail(b.line, 0, ">SPECTRA: FREQ=" + *b.option("FREQ") + " is not positive",
             "a positive frequency, Hz", *b.option("FREQ"));
      const double rotationDeg = option("ROTSPEC", false).value_or(0.0);
      const std::optional<double> averages = option("AVGT", false);
      if (!b.counted) fail(b.line, 0, ">SPECTRA: a count //N", "//N", "");
      const std::size_t n =
          static_cast<std::size_t>(std::llround(std::sqrt(static_cast<double>(b.count))));
      if (n * n != static_cast<std::size_t>(b.count) || n < 4)
        fail(b.countLine, 0,
             ">SPECTRA: //" + std::to_string(b.count) + " is not the square of a channel count",
             "//N with N = channels x channels", "//" + std::to_string(b.count));
      if (channels == 0) {
        channels = n;
        roles = channelRoles(section, n);
      } else if (n != channels) {
        fail(b.countLine, 0,
             ">SPECTRA: //" + std::to_string(b.count) + " differs from the " +
                 std::to_string(channels * channels) + " values of the first block",
             "//" + std::to_string(channels * channels), "//" + std::to_string(b.count));
      }
      const std::vector<double> m = numbers(b);
      if (std::any_of(m.begin(), m.end(), [](double v) { return std::isnan(v); })) {
        warn(b.line,
             ">SPECTRA at " + hzText(frequency) + " holds empty values: that frequency is dropped");
        continue;
      }
      Estimate estimate{frequency, rotationDeg, {}, {}};
      if (!spectraEstimate(m, n, roles, averages, estimate.z, estimate.var)) {
        warn(b.line, ">SPECTRA at " + hzText(frequency) +
                         ": the magnetic cross-powers are singular, that frequency is dropped");
        continue;
      }
      estimates.push_back(estimate);
    }
    // 2. In ascending order of period.
    std::stable_sort(estimates.begin(), estimates.end(), [](const Estimate& a, const Estimate& b) {
      return a.frequencyHz > b.frequencyHz;
    });
    EdiImpedance imp;
    for (const Estimate& e : estimates) {
      imp.periodS.push_back(1.0 / e.frequencyHz);
      imp.rotationDeg.push_back(e.rotationDeg);
      for (std::size_t k = 0; k < 4; ++k) {
        imp.z[k].push_back(e.z[k]);
        imp.variance[k].push_back(e.var[k]);
      }
    }
    if (std::all_of(imp.variance.begin(), imp.variance.end(), [](const std::vector<double>& v) {
          return std::all_of(v.begin(), v.end(), [](double x) { return std::isnan(x); });
        }))
      for (auto& v : imp.variance) v.clear();
    return imp;
  }

  /// Z and its variances from one spectra matrix; false when <H R*> is singular.
  static bool spectraEstimate(const std::vector<double>& m, std::size_t n,
                              const ChannelRoles& roles, std::optional<double> averages,
                              std::array<Complex, 4>& z, std::array<double, 4>& var) {
    // <X_r X_c*>: real parts in the lower triangle, imaginary parts in the upper one.
    const auto S = [&](int r, int c) -> Complex {
      const auto at = [&](int i, int j) {
        return m[static_cast<std::size_t>(i) * n + static_cast<std::size_t>(j)];
      };
      if (r == c) return {at(r, r), 0.0};
      if (r > c) return {at(r, c), at(c, r)};
      return {at(c, r), -at(r, c)};
    };
    const int h[2] = {roles.hx, roles.hy};
    const int ref[2] = {roles.rx, roles.ry};
    // A[i][j] = <H_i R_j*>, W = A^-1.
    Complex a[2][2];
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) a[i][j] = S(h[i], ref[j]);
    const Complex det = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    const double scale = std::abs(a[0][0] * a[1][1]) + std::abs(a[0][1] * a[1][0]);
    if (!(std::abs(det) > 1e-12 * scale)) return false;
    const Complex w[2][2] = {{a[1][1] / det, -a[0][1] / det}, {-a[1][0] / det, a[0][0] / det}};
    const int e[2] = {roles.ex, roles.ey};
    for (int row = 0; row < 2; ++row) {
      // z_j = sum_i <E R_i*> W[i][j].
      Complex zr[2];
      for (int j = 0; j < 2; ++j) zr[j] = S(e[row], ref[0]) * w[0][j] + S(e[row], ref[1]) * w[1][j];
      z[static_cast<std::size_t>(row * 2)] = zr[0];
      z[static_cast<std::size_t>(row * 2 + 1)] = zr[1];
      // Residual power <|E - z H|^2> and the variance of each z_j.
      double residual = S(e[row], e[row]).real();
      for (int j = 0; j < 2; ++j) {
        residual -= 2.0 * (zr[j] * S(h[j], e[row])).real();
        for (int k = 0; k < 2; ++k) residual += (zr[j] * std::conj(zr[k]) * S(h[j], h[k])).real();
      }
      residual = std::max(residual, 0.0);
      for (int j = 0; j < 2; ++j) {
        double v = NaN;
        if (averages && *averages > 2) {
          Complex sum = 0;
          for (int k = 0; k < 2; ++k)
            for (int l = 0; l < 2; ++l) sum += w[k][j] * std::conj(w[l][j]) * S(ref[l], ref[k]);
          v = residual * sum.real() / (*averages - 2.0);
        }
        var[static_cast<std::size_t>(row * 2 + j)] = v;
      }
    }
    return true;
  }

  std::vector<SourceLine> lines_;
  std::string file_;
  EdiReadOptions options_;
  std::map<std::string, Block> blocks_;
  std::vector<Block> spectra_;
  std::vector<Block> measurements_;
  std::string site_;
  double empty_ = 0;
  std::vector<ReadWarning> warnings_;
};

double valueAt(const std::vector<double>& values, std::size_t i) {
  return i < values.size() ? values[i] : NaN;
}

}  // namespace

EdiData readEdi(std::istream& in, const std::string& sourceName, const EdiReadOptions& options) {
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw FileError("Invalid input: cannot read " + sourceName);
  const std::string bytes = text.str();
  return EdiReader(bytes, sourceName, options).read();
}

EdiData readEdiFile(const std::string& path, const EdiReadOptions& options) {
  const InputText file(path, MaxEdiFileBytes, "EDI file");
  return EdiReader(file.bytes(), path, options).read();
}

std::string soundingCurvesCsv(const Sounding& sounding) {
  std::vector<std::size_t> order(sounding.periodS.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return sounding.periodS[a] < sounding.periodS[b];
  });
  std::string csv =
      "period,rho_xy,rho_xy_err,phase_xy,phase_xy_err,rho_yx,rho_yx_err,phase_yx,phase_yx_err\n";
  for (std::size_t i : order) {
    csv += shortestText(sounding.periodS[i]);
    for (const SoundingCurve* curve : {&sounding.te, &sounding.tm})
      for (const std::vector<double>* values :
           {&curve->rhoaOhmM, &curve->rhoaErrorOhmM, &curve->phaseDeg, &curve->phaseErrorDeg})
        csv += ',' + shortestText(valueAt(*values, i));
    csv += '\n';
  }
  return csv;
}

}  // namespace quarvel
