#include "model/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "model/errors.h"
#include "model/input_file.h"

namespace quarvel {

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

void checkOutputPath(const std::string& path, const std::vector<std::string>& inputs) {
  if (path.empty()) throw FileError("Cannot write a file without a name: the name is empty");
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) return;  // nothing there yet (or a broken link)
  if (!S_ISREG(target.st_mode))
    throw FileError("Cannot write " + path + ": it is " + nonFileKind(target.st_mode) +
                    ", not a file");
  for (const std::string& input : inputs) {
    struct stat read {};
    if (::stat(input.c_str(), &read) == 0 && read.st_dev == target.st_dev &&
        read.st_ino == target.st_ino)
      throw FileError("Cannot write " + path + ": it is the input file " + input);
  }
}

void writeFileAtomically(const std::string& path, std::string_view data,
                         const std::vector<std::string>& inputs) {
  // 1. Only where a file may be written; a temporary file of its own beside the target.
  checkOutputPath(path, inputs);
  const std::filesystem::path target(path);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string tempName = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(tempName.data());
  if (fd < 0) saveFailed(errno, path);

  // 2. Every byte, the mode, the disk; 3. the rename. Any failure removes the temporary file.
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
