#include "model/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "model/errors.h"

namespace quarvel {

namespace {

[[noreturn]] void refuseKind(const std::string& path, mode_t mode) {
  throw FileError("File not found: " + path + " is " + nonFileKind(mode) + ", not a file");
}

[[noreturn]] void tooLarge(const std::string& path, std::uint64_t maxBytes,
                           const std::string& kind) {
  throw FileError(path + " cannot be read: it holds more than " + std::to_string(maxBytes >> 20) +
                  " MB, the most a " + kind + " may hold");
}

// Closes the descriptor on every path.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::string nonFileKind(unsigned st_mode) {
  const auto mode = static_cast<mode_t>(st_mode);
  if (S_ISREG(mode)) return "";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string openFailureMessage(const std::string& path, int errorNumber) {
  if (path.empty()) return "File not found: the file name is empty";
  if (errorNumber == ENOENT || errorNumber == ENOTDIR) return "File not found: " + path;
  if (errorNumber == EACCES || errorNumber == EPERM)
    return path + " cannot be read: permission denied";
  return path + " cannot be read: " + std::generic_category().message(errorNumber);
}

InputText::InputText(const std::string& path, std::uint64_t maxBytes, const std::string& kind)
    : stream_(&buffer_) {
  // 1. By name: anything but a regular file is refused before it is opened.
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0)
    throw FileError(openFailureMessage(path, path.empty() ? ENOENT : errno));
  if (!S_ISREG(info.st_mode)) refuseKind(path, info.st_mode);

  // 2. Opened without waiting (a pipe swapped in meanwhile does not block), then checked
  //    again on what was really opened.
  Descriptor file;
  file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file.fd < 0) throw FileError(openFailureMessage(path, errno));
  if (::fstat(file.fd, &info) != 0) throw FileError(openFailureMessage(path, errno));
  if (!S_ISREG(info.st_mode)) refuseKind(path, info.st_mode);
  if (static_cast<std::uint64_t>(info.st_size) > maxBytes) tooLarge(path, maxBytes, kind);

  // 3. Every byte, up to the bound (a file that grows meanwhile is refused at the bound).
  bytes_.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[1 << 16];
  for (;;) {
    const ssize_t got = ::read(file.fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw FileError(openFailureMessage(path, errno));
    }
    if (bytes_.size() + static_cast<std::size_t>(got) > maxBytes) tooLarge(path, maxBytes, kind);
    bytes_.append(chunk, static_cast<std::size_t>(got));
  }
  buffer_.show(bytes_);
}

}  // namespace quarvel
