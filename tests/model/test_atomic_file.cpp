#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "model/atomic_file.h"
#include "model/errors.h"
#include "test_support.h"

namespace quarvel {
namespace {

// Targets the writer must not replace: each is refused with a message naming it, and
// nothing in the folder changes (no temporary file, the pipe still a pipe, the input kept).
TEST(AtomicWriter, RefusesTargetsThatAreNoFileOrTheInput) {
  test::ScratchFolder folder;
  const std::string input = folder.file("model.msh");
  test::writeBytes(input, "the model");
  const std::string hardLink = folder.file("same.msh");
  ASSERT_EQ(::link(input.c_str(), hardLink.c_str()), 0);
  const std::string fifo = folder.file("pipe.csv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string linkToDevice = folder.file("null.csv");
  ASSERT_EQ(::symlink("/dev/null", linkToDevice.c_str()), 0);
  const std::string sub = folder.file("sub");
  ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);

  const struct {
    const char* name;
    std::string path;
    std::string message;
  } cases[] = {
      {"the input itself", input, "Cannot write " + input + ": it is the input file " + input},
      {"the input under another name", hardLink,
       "Cannot write " + hardLink + ": it is the input file " + input},
      {"a named pipe", fifo, "Cannot write " + fifo + ": it is a named pipe (FIFO), not a file"},
      {"a link to a device", linkToDevice,
       "Cannot write " + linkToDevice + ": it is a device, not a file"},
      {"a folder", sub, "Cannot write " + sub + ": it is a folder, not a file"},
      {"an empty name", "", "Cannot write a file without a name: the name is empty"},
  };
  const int entries = folder.entryCount();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      writeFileAtomically(c.path, "new text", {input});
      ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
    EXPECT_EQ(folder.entryCount(), entries);
  }
  EXPECT_EQ(test::fileBytes(input), "the model");
  struct stat info {};
  ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A link to a regular file is replaced by the new file; what it pointed to is left alone,
// and so is a file planted under a fixed temporary name beside the target.
TEST(AtomicWriter, ReplacesALinkAndIgnoresPlantedTemporaryNames) {
  test::ScratchFolder folder;
  const std::string victim = folder.file("victim.txt");
  test::writeBytes(victim, "keep me");
  const std::string target = folder.file("out.csv");
  ASSERT_EQ(::symlink(victim.c_str(), target.c_str()), 0);
  ASSERT_EQ(::symlink(victim.c_str(), (target + ".tmp").c_str()), 0);
  writeFileAtomically(target, "new text");
  EXPECT_EQ(test::fileBytes(target), "new text");
  EXPECT_EQ(test::fileBytes(victim), "keep me");
  struct stat info {};
  ASSERT_EQ(::lstat(target.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
}

}  // namespace
}  // namespace quarvel
