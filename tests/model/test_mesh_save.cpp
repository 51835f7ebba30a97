#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model/errors.h"
#include "model/mesh_file.h"
#include "model/mesh_save.h"
#include "model/store_commands.h"
#include "test_support.h"

namespace quarvel {
namespace {

ModelStore loadedExample() {
  ModelStore store;
  readMeshFile(test::examplePath("example.msh"), store);
  return store;
}

// A store the window can reach that must not be saved, and the message that names the cause.
struct RefusalCase {
  const char* name;
  std::function<void(ModelStore&)> edit;
  std::string message;
};

const RefusalCase RefusalCases[] = {
    {"Configuration added a row: its empty thickness comes first",
     [](ModelStore& s) {
       s.Edit2 = "21";
       applyCounts(s);
     },
     "Cannot save: the thickness table (row 21) is empty"},
    {"an emptied resistivity cell", [](ModelStore& s) { s.StringGrid3.setCell(3, 12, "  "); },
     "Cannot save: the resistivity table (row 12, column 3) is empty"},
    {"a site name typed into a resistivity cell",
     [](ModelStore& s) { s.StringGrid3.setCell(8, 20, "MT03"); },
     "Cannot save: \"MT03\" in the resistivity table (row 20, column 8) is not a number"},
    {"two numbers in one cell", [](ModelStore& s) { s.StringGrid1.setCell(4, 1, "600 700"); },
     "Cannot save: \"600 700\" in the width table (column 4) is not one number"},
    {"a period with a comma", [](ModelStore& s) { s.StringGrid4.setCell(1, 2, "0,02"); },
     "Cannot save: \"0,02\" in the period table (row 2) is not a number"},
    {"a fractional site position", [](ModelStore& s) { s.StringGrid6.setCell(1, 3, "11.5"); },
     "Cannot save: \"11.5\" in the site table (row 3, column 1) is not a whole number"},
    {"a site name of two lines", [](ModelStore& s) { s.StringGrid6.setCell(2, 2, "MT01\nMT02"); },
     "Cannot save: the name of site 2 (site table, row 2) holds a line break"},
    {"more sites than the site table has rows", [](ModelStore& s) { s.Edit16 = "7"; },
     "Cannot save: the site table has 3 x 6 cells, but nsite = 7 give it 3 x 8"},
    {"a count the Configuration panel would refuse", [](ModelStore& s) { s.Edit4 = "21"; },
     "Cannot save: lvatm = 21 is above ndz = 20 (there cannot be more air rows than rows)"},
    {"a count that is no whole number", [](ModelStore& s) { s.Edit1 = "13.0"; },
     "\"13.0\" is an invalid integer (number of periods)"},
    {"an elevation that is no number", [](ModelStore& s) { s.Edit18 = "high"; },
     "\"high\" is an invalid float (elevation)"},
};

TEST(SaveCheck, RefusesAStoreThatWouldNotReadBackNamingTheCell) {
  const ModelStore loaded = loadedExample();
  EXPECT_NO_THROW(checkStoreSaves(loaded));
  for (const RefusalCase& c : RefusalCases) {
    SCOPED_TRACE(c.name);
    ModelStore store = loaded;
    c.edit(store);
    try {
      checkStoreSaves(store);
      ADD_FAILURE() << "saved";
    } catch (const std::exception& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

TEST(SaveCheck, AirCellsAreNotWrittenSoNotChecked) {
  ModelStore store = loadedExample();
  store.StringGrid3.setCell(5, 2, "");
  EXPECT_NO_THROW(checkStoreSaves(store));
}

TEST(SaveCheck, RefusedSaveLeavesThePreviousFileAndAGoodOneReadsBack) {
  test::ScratchFolder folder;
  const std::string path = folder.file("model.msh");
  test::writeBytes(path, "previous contents");
  ModelStore store = loadedExample();
  store.StringGrid3.setCell(8, 20, "MT03");
  EXPECT_THROW(saveCheckedMeshFile(store, path), ModelError);
  EXPECT_EQ(test::fileBytes(path), "previous contents");
  EXPECT_EQ(folder.entryCount(), 1);

  store.StringGrid3.setCell(8, 20, " 12.5");
  saveCheckedMeshFile(store, path);
  ModelStore reread;
  readMeshFile(path, reread);
  EXPECT_EQ(reread.StringGrid3.cell(8, 20), "12.5");
  EXPECT_FALSE(sameSavedModel(reread, loadedExample()));
  reread.StringGrid3.setCell(8, 20, "   200");
  EXPECT_TRUE(sameSavedModel(reread, loadedExample()));
}

TEST(SaveCheck, OnlyWhatAFileHoldsCountsAsAChange) {
  const ModelStore loaded = loadedExample();
  ModelStore results = loaded;
  results.StringGrid5.setCell(1, 1, "  59.3");
  results.StringGrid9.setCell(2, 1, "committed only");
  EXPECT_TRUE(sameSavedModel(loaded, results));

  const std::function<void(ModelStore&)> changes[] = {
      [](ModelStore& s) { s.Edit18 = "0.9"; },
      [](ModelStore& s) { s.StringGrid6.setCell(2, 5, "MT22"); },
      [](ModelStore& s) { s.StringGrid4.setCell(1, 1, "1.00E-001"); },
  };
  for (const auto& change : changes) {
    ModelStore store = loaded;
    change(store);
    EXPECT_FALSE(sameSavedModel(loaded, store));
  }
}

}  // namespace
}  // namespace quarvel
