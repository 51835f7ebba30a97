#include <gtest/gtest.h>

#include <string>

#include "model/csv_export.h"
#include "model/errors.h"
#include "test_support.h"

namespace quarvel {
namespace {

TEST(CsvExport, FieldsQuotedAndGuarded) {
  const struct {
    const char* text;
    const char* field;
  } cases[] = {
      {"", ""},
      {"59.3", "59.3"},
      {"-5", "-5"},  // a number stays a number
      {"+1.5E+02", "+1.5E+02"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},  // never a formula
      {"@SUM(A1)", "'@SUM(A1)"},
      {"-x", "'-x"},
      {"MT03\t", "MT03\t"},
  };
  for (const auto& c : cases) EXPECT_EQ(csvField(c.text), c.field) << c.text;
}

TEST(CsvExport, TablesAsCsv) {
  TextTable table(3, 2);
  table.setCell(1, 0, "site, name");
  table.setCell(2, 0, "=1+1");
  table.setCell(0, 1, "1");
  table.setCell(1, 1, "  59.3");
  EXPECT_EQ(textTableCsv(table), ",\"site, name\",'=1+1\n1,  59.3,\n");

  DArray periods(3);
  periods[1] = 0.01L;
  periods[2] = 100;
  ResponseSet results(periods, 2, 3, {Mode::TE}, false);
  ModeResponse r;
  r.rhoa.setLength(3);
  r.phase.setLength(3);
  r.rhoa[1] = 1.0L / 3;
  r.rhoa[2] = 200;
  results.setPeriod(Mode::TE, 1, r);
  results.markDone(1);
  // Full precision, only the complete periods; a mode not computed gives the header alone.
  EXPECT_EQ(resultTableCsv(results, Mode::TE, Quantity::ApparentResistivity),
            "period_s,node_2,node_3\n"
            "0.0099999999999999999998,0.333333333333333333342,200\n");
  EXPECT_EQ(resultTableCsv(results, Mode::TM, Quantity::Phase), "period_s,node_2,node_3\n");

  test::ScratchFolder folder;
  writeCsvFile(folder.file("t.csv"), "a,b\n");
  EXPECT_EQ(test::fileBytes(folder.file("t.csv")), "a,b\n");
  EXPECT_THROW(writeCsvFile(folder.file("no/t.csv"), "a\n"), FileError);
}

}  // namespace
}  // namespace quarvel
