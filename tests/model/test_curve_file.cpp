#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "model/curve_file.h"
#include "model/errors.h"
#include "test_support.h"

namespace quarvel {
namespace {

// An observed point as the chart draws it: x = log10 period, y = log10 apparent resistivity.
struct CurvePoint {
  double x;
  double y;
};

std::vector<CurvePoint> points(const CurveBlock& block) {
  std::vector<CurvePoint> result;
  const Sounding& s = block.sounding;
  for (std::size_t i = 0; i < s.periodS.size(); ++i)
    result.push_back({std::log10(s.periodS[i]), std::log10(s.te.rhoaOhmM[i])});
  return result;
}

// The warning of a reading that stopped early, or an empty text.
std::string stoppedAt(const CurveFileData& data) {
  return data.warnings.empty() ? std::string() : data.warnings.front().message;
}

CurveFileData parseCurves(const std::string& text) {
  std::istringstream in(text);
  return readCurves(in, "test.crv");
}

// A block of `pairs` lines "period<TAB>resistivity" for periods 1, 10, 100 ...
std::string block(const std::string& name, int pairs) {
  std::string text = std::to_string(pairs) + "\n" + name + "\n";
  for (int i = 0; i < pairs; ++i) text += "1e" + std::to_string(i) + "\t" + "100\n";
  return text;
}

TEST(CurveReader, ExampleFileFillsFiveCharts) {
  const CurveFileData data = readCurveFile(test::examplePath("example.crv"));
  EXPECT_EQ(data.declaredSites, 5);
  EXPECT_EQ(stoppedAt(data), "");
  const char* const names[] = {"MT03\t", "MT01\t", "MT07\t", "MT12\t", "MT21\t"};
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k + 1);
    const CurveBlock& b = data.blocks[static_cast<std::size_t>(k)];
    EXPECT_TRUE(b.titleSet);
    EXPECT_EQ(b.sounding.site, names[k]);
    ASSERT_EQ(points(b).size(), 13u);
    EXPECT_NEAR(points(b).front().x, -2.0, 1e-7);
    EXPECT_NEAR(points(b).back().x, 2.0, 1e-7);
  }
  // The first point after the single-precision step: (log10 0.01f, log10 59.3f).
  const CurvePoint first = points(data.blocks[0])[0];
  EXPECT_EQ(first.x, std::log10(static_cast<double>(0.01f)));
  EXPECT_EQ(first.y, std::log10(static_cast<double>(59.3f)));
  EXPECT_NEAR(first.y, 1.7731, 5e-5);
  EXPECT_NE(first.x, -2.0);  // the single-precision period is not exactly 0.01
  EXPECT_NEAR(points(data.blocks[1])[7].y, std::log10(60.0), 1e-7);
  for (int k = 5; k < SoundingChartCount; ++k) {
    const CurveBlock& b = data.blocks[static_cast<std::size_t>(k)];
    EXPECT_TRUE(b.titleSet);
    EXPECT_EQ(b.sounding.site, "");
    EXPECT_TRUE(points(b).empty());
  }
}

TEST(CurveReader, LayoutVariants) {
  {
    SCOPED_TRACE("an empty file: no sites, twelve empty titles");
    const CurveFileData d = parseCurves("");
    EXPECT_EQ(d.declaredSites, 0);
    EXPECT_EQ(stoppedAt(d), "");
    for (const CurveBlock& b : d.blocks) {
      EXPECT_TRUE(b.titleSet);
      EXPECT_TRUE(points(b).empty());
    }
  }
  {
    SCOPED_TRACE("a third column, pairs over two lines, CR LF, words after the count");
    const CurveFileData d = parseCurves(
        "\n\n 2 sites\r\n3 periods\r\nA B \r\n1 10 extra\r\n\r\n100\r\n1000\r\n"
        "1e-1\t1e2\r\n");
    EXPECT_EQ(d.declaredSites, 2);
    const CurveBlock& b = d.blocks[0];
    EXPECT_EQ(b.sounding.site, "A B ");
    ASSERT_EQ(points(b).size(), 3u);
    EXPECT_DOUBLE_EQ(points(b)[0].y, 1.0);
    EXPECT_DOUBLE_EQ(points(b)[1].x, 2.0);
    EXPECT_DOUBLE_EQ(points(b)[1].y, 3.0);
    EXPECT_NEAR(points(b)[2].x, -1.0, 1e-7);
    EXPECT_EQ(stoppedAt(d), "");
  }
  {
    SCOPED_TRACE("fifteen blocks: twelve are read, the count is only reported");
    std::string text = "15\n";
    for (int k = 1; k <= 15; ++k) text += block("S" + std::to_string(k), 2);
    const CurveFileData d = parseCurves(text);
    EXPECT_EQ(d.declaredSites, 15);
    EXPECT_EQ(d.blocks[11].sounding.site, "S12");
    EXPECT_EQ(points(d.blocks[11]).size(), 2u);
    EXPECT_EQ(stoppedAt(d), "");
  }
  {
    SCOPED_TRACE("fewer declared sites than blocks: all blocks are still read");
    const CurveFileData d = parseCurves("0\n" + block("A", 1) + block("B", 2));
    EXPECT_EQ(d.declaredSites, 0);
    EXPECT_EQ(points(d.blocks[1]).size(), 2u);
    EXPECT_EQ(d.blocks[1].sounding.site, "B");
  }
}

TEST(CurveReader, SilentStopsKeepWhatWasRead) {
  const struct {
    const char* name;
    std::string text;
    std::size_t pointsInBlock2;
    int line;
    const char* reason;
  } cases[] = {
      {"a word where a number is expected", "2\n" + block("A", 3) + "5\nB\n1 10\n2 x\n", 1, 10,
       "block 2, pair 2, resistivity: \"x\""},
      {"a resistivity of 0 at pair 5", "2\n" + block("A", 3) + "6\nB\n1 1\n2 2\n3 3\n4 4\n5 0\n", 4,
       13, "block 2, pair 5, resistivity is not positive"},
      {"a negative period", "2\n" + block("A", 3) + "2\nB\n-1 10\n", 0, 9,
       "block 2, pair 1, period is not positive"},
      {"too large for single precision", "2\n" + block("A", 3) + "2\nB\n1 10\n1 1e39\n", 1, 10,
       "block 2, pair 2, resistivity is too large"},
      {"too small for single precision", "2\n" + block("A", 3) + "2\nB\n1e-50 10\n", 0, 9,
       "block 2, pair 1, period is not positive"},
      {"pairs missing at the end", "2\n" + block("A", 3) + "4\nB\n1 10\n2 20", 2, 10,
       "block 2, pair 3, period: the file ends early"},
      {"pairs missing after a blank line at the end", "2\n" + block("A", 3) + "4\nB\n1 10\n\n", 1,
       11, "block 2, pair 2, period is not positive"},
      {"a bad count", "2\n" + block("A", 3) + "two\nB\n", 0, 7,
       "block 2, number of periods: \"two\""},
      {"a blank line between the count and the name", "2\n" + block("A", 3) + "1\n\nB\n1 10\n", 0,
       9, "block 2, pair 1, period: \"B\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CurveFileData d = parseCurves(c.text);
    EXPECT_TRUE(d.blocks[0].titleSet);
    EXPECT_EQ(d.blocks[0].sounding.site, "A");
    EXPECT_EQ(points(d.blocks[0]).size(), 3u);
    EXPECT_FALSE(d.blocks[1].titleSet);
    EXPECT_EQ(points(d.blocks[1]).size(), c.pointsInBlock2);
    for (std::size_t k = 2; k < d.blocks.size(); ++k) {
      EXPECT_FALSE(d.blocks[k].titleSet);
      EXPECT_TRUE(points(d.blocks[k]).empty());
    }
    EXPECT_EQ(stoppedAt(d).rfind("Invalid input: line " + std::to_string(c.line) + ", ", 0), 0u)
        << stoppedAt(d);
    EXPECT_NE(stoppedAt(d).find(c.reason), std::string::npos) << stoppedAt(d);
    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_EQ(d.warnings[0].line, c.line);
    EXPECT_EQ(d.warnings[0].file, "test.crv");
  }
}

// A byte-order mark at the start is skipped; a NUL is no blank: it stops the reading where it
// stands, in the count as an error, in a block as the warning of a silent stop.
TEST(CurveReader, ByteOrderMarkAndControlCharacters) {
  const std::string text = "2\n" + block("MT01", 3) + block("MT02", 2);
  const CurveFileData plain = parseCurves(text);
  const CurveFileData marked = parseCurves("\xEF\xBB\xBF" + text);
  EXPECT_EQ(marked.declaredSites, 2);
  EXPECT_EQ(stoppedAt(marked), "");
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(marked.blocks[k].sounding.site, plain.blocks[k].sounding.site);
    EXPECT_EQ(marked.blocks[k].sounding.periodS, plain.blocks[k].sounding.periodS);
  }
  EXPECT_THROW(parseCurves(std::string("\0"
                                       "2\n",
                                       3)),
               FileError);
  const CurveFileData stopped =
      parseCurves(std::string("2\n1\nMT01\n1e0\t10\0"
                              "0\n",
                              18));
  EXPECT_EQ(stopped.blocks[0].sounding.periodS.size(), 0u);
  EXPECT_NE(stoppedAt(stopped).find("line 4, column 7: control character NUL"), std::string::npos)
      << stoppedAt(stopped);
}

TEST(CurveReader, FailuresBeforeTheBlocksAreReported) {
  try {
    parseCurves("\n five\n13\n");
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    EXPECT_STREQ(error.what(), "Invalid input: line 2, number of sites: \"five\" (file test.crv)");
  }
  EXPECT_THROW(parseCurves("5.0\n"), FileError);
  test::ScratchFolder folder;
  const std::string missing = folder.file("none.crv");
  try {
    readCurveFile(missing);
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(error.what(), "File not found: " + missing);
  }
}

}  // namespace
}  // namespace quarvel
