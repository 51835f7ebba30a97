#include <gtest/gtest.h>

#include <string>

#include "model/calc_input.h"
#include "model/errors.h"
#include "model/mesh_file.h"
#include "test_support.h"

namespace quarvel {
namespace {

ModelStore loadedExample() {
  ModelStore store;
  readMeshFile(test::examplePath("example.msh"), store);
  return store;
}

TEST(CalcInput, ExampleModelAsNumbers) {
  const CalcModel m = readCalcModel(loadedExample());
  EXPECT_EQ(m.nfreq, 13);
  EXPECT_EQ(m.mesh.ndz, 20);
  EXPECT_EQ(m.mesh.ndy, 20);
  EXPECT_EQ(m.mesh.lvatm, 6);
  ASSERT_EQ(m.periodS.length(), 14u);
  ASSERT_EQ(m.mesh.dzM.length(), 21u);
  ASSERT_EQ(m.mesh.dyM.length(), 21u);
  ASSERT_EQ(m.mesh.rhoOhmM.length(), 21u);
  ASSERT_EQ(m.mesh.rhoOhmM[0].length(), 22u);
  // The model uses the shown texts: 0.0215 became "2.15E-002".
  EXPECT_EQ(m.periodS[2], 0.0215L);
  EXPECT_EQ(m.periodS[3], 0.0464L);
  EXPECT_EQ(m.periodS[11], 21.5L);
  EXPECT_EQ(m.mesh.dzM[1], 500);
  EXPECT_EQ(m.mesh.dzM[18], 790);
  EXPECT_EQ(m.mesh.dyM[20], 600);
  EXPECT_EQ(m.mesh.rhoOhmM[1][1], 1e13L);
  EXPECT_EQ(m.mesh.rhoOhmM[6][21], 1e13L);
  EXPECT_EQ(m.mesh.rhoOhmM[7][1], 200);
  EXPECT_EQ(m.mesh.rhoOhmM[13][8], 10);
  EXPECT_EQ(m.mesh.rhoOhmM[13][15], 50);
  EXPECT_EQ(m.mesh.rhoOhmM[20][21], 200);
}

TEST(CalcInput, ConversionErrorsNameTheCell) {
  const ModelStore loaded = loadedExample();
  const struct {
    const char* name;
    void (*change)(ModelStore&);
    const char* message;
  } cases[] = {
      {"count", [](ModelStore& s) { s.Edit2 = "20 "; },
       "\"20 \" is an invalid integer (number of cell rows)"},
      {"width", [](ModelStore& s) { s.StringGrid1.setCell(3, 1, "6OO"); },
       "\"6OO\" is an invalid float (column width, column 3)"},
      {"thickness", [](ModelStore& s) { s.StringGrid2.setCell(1, 2, ""); },
       "\"\" is an invalid float (row thickness, row 2)"},
      {"resistivity", [](ModelStore& s) { s.StringGrid3.setCell(3, 8, "5O"); },
       "\"5O\" is an invalid float (resistivity, row 8, column 3)"},
      {"period", [](ModelStore& s) { s.StringGrid4.setCell(1, 2, "2,15E-002"); },
       "\"2,15E-002\" is an invalid float (period, row 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModelStore store = loaded;
    c.change(store);
    try {
      readCalcModel(store);
      ADD_FAILURE() << "no error";
    } catch (const ConversionError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(CalcInput, CountsThatDoNotFitTheTablesAreRefused) {
  const ModelStore loaded = loadedExample();
  for (const auto& [edit, text] :
       {std::pair{&ModelStore::Edit1, "-1"}, std::pair{&ModelStore::Edit3, "21"},
        std::pair{&ModelStore::Edit2, "2000000000"}}) {
    SCOPED_TRACE(text);
    ModelStore store = loaded;
    store.*edit = text;
    EXPECT_THROW(readCalcModel(store), ModelError);
  }
}

TEST(CalcInput, SiteNodes) {
  ModelStore store = loadedExample();
  EXPECT_EQ(readSiteNodes(store, 20), (std::vector<int>{4, 8, 11, 15, 18}));

  const struct {
    const char* name;
    const char* count;
    int row;
    const char* position;
    const char* fragment;
  } refused[] = {
      {"position 1 has no result", "5", 3, "1", "Site 3 (site table, row 3) stands at node 1"},
      {"position beyond ndy", "5", 5, "21", "stands at node 21, outside the nodes 2..20"},
      {"thirteen sites", "13", 1, "4", "13 sites"},
      {"negative count", "-1", 1, "4", "-1 sites"},
      {"more sites than rows", "6", 1, "4", "site table"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    ModelStore s = store;
    s.Edit16 = c.count;
    s.StringGrid6.setCell(1, c.row, c.position);
    try {
      readSiteNodes(s, 20);
      ADD_FAILURE() << "no error";
    } catch (const ModelError& error) {
      EXPECT_NE(std::string(error.what()).find(c.fragment), std::string::npos) << error.what();
    }
  }
  store.StringGrid6.setCell(1, 2, "8.0");
  try {
    readSiteNodes(store, 20);
    ADD_FAILURE() << "no error";
  } catch (const ConversionError& error) {
    EXPECT_STREQ(error.what(), "\"8.0\" is an invalid integer (site position, row 2)");
  }
  store.Edit16 = "0";
  EXPECT_TRUE(readSiteNodes(store, 20).empty());
}

}  // namespace
}  // namespace quarvel
