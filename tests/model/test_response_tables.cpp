// Result tables and the CSV of every mode combination: titles, layout, column names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/response_tables.h"

namespace quarvel {
namespace {

// One period (2 s) of a 3-column mesh (node columns 1..2) with recognisable values: rhoa
// 10 c (TE) and 20 c (TM), phase 40 + c and 50 + c, tipper 0.25 c and -0.125 c.
ResponseSet smallSet(const std::vector<Mode>& modes, bool tipper) {
  DArray periods(2);
  periods[1] = 2;
  ResponseSet set(periods, 1, 3, modes, tipper);
  for (Mode mode : modes) {
    const long double scale = mode == Mode::TE ? 10 : 20;
    ModeResponse r;
    for (DArray* a : {&r.rhoa, &r.phase, &r.tipperRe, &r.tipperIm}) a->setLength(3);
    for (int c = 1; c <= 2; ++c) {
      r.rhoa[c] = scale * c;
      r.phase[c] = (mode == Mode::TE ? 40 : 50) + c;
      r.tipperRe[c] = 0.25L * c;
      r.tipperIm[c] = -0.125L * c;
    }
    set.setPeriod(mode, 1, r);
  }
  set.markDone(1);
  return set;
}

TEST(ResponseTables, CsvColumnsFollowTheModesAndTheTipper) {
  struct Row {
    const char* name;
    std::vector<Mode> modes;
    bool tipper;
    const char* csv;
  };
  const Row rows[] = {
      {"TE", {Mode::TE}, false, "period_s,node,rhoa_ohm_m,phase_deg\n2,2,10,41\n2,3,20,42\n"},
      {"TM in the very layout of TE",
       {Mode::TM},
       false,
       "period_s,node,rhoa_ohm_m,phase_deg\n2,2,20,51\n2,3,40,52\n"},
      {"both",
       {Mode::TE, Mode::TM},
       false,
       "period_s,node,rhoa_ohm_m_te,phase_deg_te,rhoa_ohm_m_tm,phase_deg_tm\n"
       "2,2,10,41,20,51\n2,3,20,42,40,52\n"},
      {"TE and the tipper",
       {Mode::TE},
       true,
       "period_s,node,rhoa_ohm_m,phase_deg,tipper_re,tipper_im\n"
       "2,2,10,41,0.25,-0.125\n2,3,20,42,0.5,-0.25\n"},
      {"both and the tipper",
       {Mode::TE, Mode::TM},
       true,
       "period_s,node,rhoa_ohm_m_te,phase_deg_te,rhoa_ohm_m_tm,phase_deg_tm,tipper_re,tipper_im\n"
       "2,2,10,41,20,51,0.25,-0.125\n2,3,20,42,40,52,0.5,-0.25\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(responseCsv(smallSet(row.modes, row.tipper)), row.csv);
  }
}

TEST(ResponseTables, TablesOfEveryModeThenTheTipper) {
  const std::vector<ResultTable> tables = resultTables(smallSet({Mode::TE, Mode::TM}, true));
  std::vector<std::string> titles;
  for (const ResultTable& t : tables) titles.push_back(t.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Rho TE", "Phase TE", "Rho TM", "Phase TM",
                                              "Tipper Re", "Tipper Im"}));
  EXPECT_EQ(tables[2].lines, (std::vector<std::string>{"  k      2      3", "  1   20.0   40.0"}));
  EXPECT_EQ(tables[5].lines, (std::vector<std::string>{"  k      2      3", "  1 -0.125 -0.250"}));
  // The TM mode alone has the tables of TE under its own titles.
  const std::vector<ResultTable> tm = resultTables(smallSet({Mode::TM}, false));
  ASSERT_EQ(tm.size(), 2u);
  EXPECT_EQ(tm[0].title, "Rho TM");
  EXPECT_EQ(tm[1].lines, (std::vector<std::string>{"  k      2      3", "  1   51.0   52.0"}));
}

}  // namespace
}  // namespace quarvel
