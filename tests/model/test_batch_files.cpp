#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/batch_files.h"
#include "model/errors.h"
#include "model/mesh_file.h"
#include "model/response_tables.h"
#include "test_support.h"

namespace quarvel {
namespace {

using test::ScratchFolder;
using test::writeBytes;

std::vector<std::string> namesOf(const std::vector<BatchEntry>& entries) {
  std::vector<std::string> names;
  for (const BatchEntry& entry : entries) names.push_back(entry.name);
  return names;
}

TEST(BatchList, TextListResolvesPathsFromItsFolder) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.path() / "lists");
  const std::string list = folder.file("lists/run.txt");
  // Comments, blank lines, blanks around paths, CR LF, an absolute path, a name without
  // ".msh" and one in capitals.
  writeBytes(list,
             "# models of the study\r\n\r\n  a.msh  \r\n../shared/b.MSH\r\n/data/c.msh\n"
             "d\n\t# indented comment\n");
  const auto entries = readBatchList(list);
  EXPECT_EQ(namesOf(entries), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(entries[0].path, folder.file("lists/a.msh"));
  EXPECT_EQ(entries[1].path, folder.file("lists/../shared/b.MSH"));
  EXPECT_EQ(entries[2].path, "/data/c.msh");
  EXPECT_EQ(entries[0].origin, list + ", line 3");
  EXPECT_EQ(entries[3].origin, list + ", line 6");
}

TEST(BatchList, FolderGivesItsMeshFilesInNameOrder) {
  ScratchFolder folder;
  for (const char* name : {"m10.msh", "m02.msh", "notes.txt", "m01.msh", ".msh", "x.msh.bak"})
    writeBytes(folder.file(name), "");
  std::filesystem::create_directory(folder.path() / "sub.msh");  // a folder is still listed
  const auto entries = readBatchList(folder.path().string());
  EXPECT_EQ(namesOf(entries), (std::vector<std::string>{"m01", "m02", "m10", "sub"}));
}

TEST(BatchList, ListsThatCannotBeUsedAreRefused) {
  ScratchFolder folder;
  writeBytes(folder.file("empty.txt"), "# nothing yet\n\n");
  std::filesystem::create_directory(folder.path() / "none");
  struct Case {
    const char* name;
    std::string path;
    const char* message;
  } cases[] = {
      {"missing list", folder.file("missing.txt"), "File not found: "},
      {"only comments", folder.file("empty.txt"), "names no mesh file"},
      {"folder without meshes", folder.file("none"), "holds no *.msh file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      readBatchList(c.path);
      FAIL() << "accepted";
    } catch (const FileError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.path), std::string::npos) << error.what();
    }
  }
}

TEST(BatchNames, OnlyNamesThatStayInTheFolderAndMissTheSummary) {
  for (const char* good : {"m01", "model 7", "a.b", "-x", "Übung", "batch2", ".hidden"})
    EXPECT_EQ(modelNameProblem(good), "") << good;
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "line\nbreak", "tab\there", "batch"})
    EXPECT_NE(modelNameProblem(bad), "") << bad;
  EXPECT_EQ(resultFilePath("out", "m01"), "out/m01.csv");
}

// The example's result file with values that look like real ones.
std::string exampleResults(const MeshModel& model) {
  ResponseSet set(model.periodS, model.nfreq, model.ndy, {Mode::TE}, false);
  ModeResponse response;
  response.rhoa.setLength(static_cast<std::size_t>(model.ndy));
  response.phase.setLength(static_cast<std::size_t>(model.ndy));
  for (int k = 1; k <= model.nfreq; ++k) {
    for (int c = 1; c < model.ndy; ++c) {
      response.rhoa[static_cast<std::size_t>(c)] = 59.26L + k * 0.1L / c;
      response.phase[static_cast<std::size_t>(c)] = 45.5L - c * 0.01L;
    }
    set.setPeriod(Mode::TE, k, response);
    set.markDone(k);
  }
  return responseCsv(set);
}

TEST(BatchResultFile, CompleteOnlyWhenEveryRowIsThere) {
  const MeshModel model = readMeshModelFile(test::examplePath("example.msh"));
  const std::string complete = exampleResults(model);
  ASSERT_TRUE(resultFileComplete(complete, model, {Mode::TE}, false));

  const std::size_t secondRow = complete.find('\n', complete.find('\n') + 1) + 1;
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = complete;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // The file with field `field` (from 0) of its first data row set to `text`.
  const auto withField = [&](int field, const std::string& text) {
    std::size_t begin = complete.find('\n') + 1;
    for (int f = 0; f < field; ++f) begin = complete.find(',', begin) + 1;
    const std::size_t end = complete.find_first_of(",\n", begin);
    return complete.substr(0, begin) + text + complete.substr(end);
  };
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"header only", complete.substr(0, complete.find('\n') + 1)},
      {"cut in the middle of a row", complete.substr(0, secondRow + 10)},
      {"cut after a whole row", complete.substr(0, secondRow)},
      {"without the last line end", complete.substr(0, complete.size() - 1)},
      {"last row missing", complete.substr(0, complete.rfind('\n', complete.size() - 2) + 1)},
      {"a row too many",
       complete + complete.substr(secondRow, complete.find('\n', secondRow) - secondRow + 1)},
      {"another header", replaced("phase_deg", "phase")},
      {"another period", withField(0, "0.02")},
      {"another node", withField(1, "3")},
      {"a word for a value", withField(2, "abc")},
      {"an empty value", withField(3, "")},
      {"an endless value", withField(3, "inf")},
      {"CR LF line ends", replaced("\n", "\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(resultFileComplete(c.text, model, {Mode::TE}, false));
  }

  // A model of another shape or with other periods does not own the file.
  MeshModel wider = model;
  wider.ndy += 1;
  EXPECT_FALSE(resultFileComplete(complete, wider, {Mode::TE}, false));
  MeshModel shifted = model;
  shifted.periodS[5] *= 2;
  EXPECT_FALSE(resultFileComplete(complete, shifted, {Mode::TE}, false));
}

TEST(BatchSummary, RowsWithQuotedMessagesAndEmptyUnknowns) {
  const std::vector<BatchSummaryRow> rows = {
      {"m01", BatchStatus::Computed, 13, 2.0456L, ""},
      {"m02", BatchStatus::Skipped, 13, -1, "its result file is complete"},
      {"m03", BatchStatus::Failed, -1, -1,
       "Invalid input: line 2, period 2: \"0,0215\" is an invalid float"},
      {"a,b", BatchStatus::Pending, -1, -1, ""},
  };
  EXPECT_EQ(batchSummaryCsv(rows),
            "model,status,periods,seconds,message\n"
            "m01,computed,13,2.046,\n"
            "m02,skipped,13,,its result file is complete\n"
            "m03,failed,,,\"Invalid input: line 2, period 2: \"\"0,0215\"\" is an invalid "
            "float\"\n"
            "\"a,b\",pending,,,\n");
}

}  // namespace
}  // namespace quarvel
