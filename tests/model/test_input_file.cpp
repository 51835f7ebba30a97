#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "model/curve_file.h"
#include "model/edi_file.h"
#include "model/errors.h"
#include "model/input_file.h"
#include "model/mesh_file.h"
#include "test_support.h"

namespace quarvel {
namespace {

// A socket bound to `path`, closed at the end of the scope.
class BoundSocket {
 public:
  explicit BoundSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      ADD_FAILURE() << "cannot bind a socket to " << path;
  }
  ~BoundSocket() { ::close(fd_); }
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;

 private:
  int fd_;
};

// Paths that are not a readable regular file of a sane size: each reader refuses them by
// name, before reading a byte and without waiting (a FIFO without a writer would block a
// plain open forever).
TEST(InputFile, PathsThatAreNoReadableFileAreRefusedByName) {
  test::ScratchFolder folder;
  const std::string fifo = folder.file("pipe.msh");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socket = folder.file("socket.msh");
  const BoundSocket bound(socket);
  const std::string tooLarge = folder.file("large.msh");
  test::writeBytes(tooLarge, "");
  ASSERT_EQ(::truncate(tooLarge.c_str(), static_cast<off_t>(MaxMeshFileBytes) + 1), 0);
  const std::string linkToDevice = folder.file("zero.msh");
  ASSERT_EQ(::symlink("/dev/zero", linkToDevice.c_str()), 0);
  const std::string missing = folder.file("missing.msh");

  const struct {
    const char* name;
    std::string path;
    std::string message;
  } cases[] = {
      {"missing", missing, "File not found: " + missing},
      {"missing folder on the way", folder.file("none/x.msh"),
       "File not found: " + folder.file("none/x.msh")},
      {"empty name", "", "File not found: the file name is empty"},
      {"folder", folder.path().string(),
       "File not found: " + folder.path().string() + " is a folder, not a file"},
      {"named pipe", fifo, "File not found: " + fifo + " is a named pipe (FIFO), not a file"},
      {"character device", "/dev/zero", "File not found: /dev/zero is a device, not a file"},
      {"link to a device", linkToDevice,
       "File not found: " + linkToDevice + " is a device, not a file"},
      {"socket", socket, "File not found: " + socket + " is a socket, not a file"},
      {"larger than a mesh file may be", tooLarge,
       tooLarge + " cannot be read: it holds more than 256 MB, the most a mesh file may hold"},
  };
  const struct {
    const char* name;
    std::function<void(const std::string&)> read;
  } readers[] = {
      {"mesh reader", [](const std::string& path) { readMeshModelFile(path); }},
      {"curve reader", [](const std::string& path) { readCurveFile(path); }},
      {"EDI reader", [](const std::string& path) { readEdiFile(path); }},
  };
  for (const auto& reader : readers) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(reader.name) + ": " + c.name);
      std::string message = c.message;
      if (std::string(reader.name) == "curve reader" && c.path == tooLarge)
        message = tooLarge +
                  " cannot be read: it holds more than 16 MB, the most a curve file "
                  "may hold";
      if (std::string(reader.name) == "EDI reader" && c.path == tooLarge) continue;
      try {
        reader.read(c.path);
        ADD_FAILURE() << "no error";
      } catch (const FileError& error) {
        EXPECT_EQ(error.what(), message);
      }
    }
  }
}

TEST(InputFile, OpenFailuresSayWhatIsWrong) {
  const struct {
    int error;
    const char* message;
  } cases[] = {
      {ENOENT, "File not found: m.msh"},
      {ENOTDIR, "File not found: m.msh"},
      {EACCES, "m.msh cannot be read: permission denied"},
      {EPERM, "m.msh cannot be read: permission denied"},
      {EIO, "m.msh cannot be read: Input/output error"},
  };
  for (const auto& c : cases) EXPECT_EQ(openFailureMessage("m.msh", c.error), c.message);

  // A file without read rights (root reads it anyway).
  if (::geteuid() == 0) return;
  test::ScratchFolder folder;
  const std::string locked = folder.file("locked.msh");
  test::writeBytes(locked, "1 5 4 1\n");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  try {
    readMeshModelFile(locked);
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(error.what(), locked + " cannot be read: permission denied");
  }
}

TEST(InputFile, ARegularFileIsReadWhole) {
  test::ScratchFolder folder;
  const std::string path = folder.file("text.crv");
  std::string bytes(200000, 'x');
  bytes += "\nend";
  test::writeBytes(path, bytes);
  InputText file(path, MaxCurveFileBytes, "curve file");
  EXPECT_EQ(file.bytes(), bytes);
  std::string last;
  while (std::getline(file.stream(), last)) {
  }
  EXPECT_EQ(last, "end");
}

}  // namespace
}  // namespace quarvel
