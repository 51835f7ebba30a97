#pragma once
// Opening an input file so that reading it always ends and never touches anything else.
//
// Only a regular file is read: a folder, named pipe (FIFO), device or socket is refused by
// its kind before any byte is read (a pipe is opened without waiting for a writer, a device
// is never opened at all). A file larger than the bound of its format is refused, also one
// that grows beyond it while it is read. The whole file is read at once, so every read
// error is reported here, before a reader parses anything.

#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>

namespace quarvel {

/// Largest mesh file that is read, bytes (256 MiB: the largest mesh the tables hold takes
/// about 20 MiB as text).
inline constexpr std::uint64_t MaxMeshFileBytes = std::uint64_t{256} << 20;
/// Largest curve file that is read, bytes (16 MiB: real curve files take a few KiB).
inline constexpr std::uint64_t MaxCurveFileBytes = std::uint64_t{16} << 20;

/// Largest EDI file that is read, bytes (64 MiB: a file of cross-power spectra at a hundred
/// frequencies takes well under 1 MiB).
inline constexpr std::uint64_t MaxEdiFileBytes = std::uint64_t{64} << 20;

/// What a file-system entry of mode `st_mode` (from stat) is when it is no regular file: "a
/// folder", "a named pipe (FIFO)", "a device", "a socket"; empty for a regular file.
std::string nonFileKind(unsigned st_mode);

/// Message of a file that cannot be opened, by the system's error number: "File not found:
/// <path>" when it does not exist, "<path> cannot be read: permission denied" for missing
/// rights, "<path> cannot be read: <system reason>" otherwise.
std::string openFailureMessage(const std::string& path, int errorNumber);

/// The whole text of an input file, readable as a stream.
class InputText {
 public:
  /// Reads `path`, a `kind` ("mesh file") of at most `maxBytes` bytes. Throws FileError:
  /// openFailureMessage when it cannot be opened; "File not found: <path> is a folder, not a
  /// file" (or "a named pipe (FIFO)", "a device", "a socket"); "<path> cannot be read: it
  /// holds more than <N> MB, the most a <kind> may hold"; "<path> cannot be read: <reason>"
  /// on a read error.
  InputText(const std::string& path, std::uint64_t maxBytes, const std::string& kind);
  InputText(const InputText&) = delete;
  InputText& operator=(const InputText&) = delete;

  /// The file's bytes.
  const std::string& bytes() const { return bytes_; }
  /// A stream over the bytes (read from the start once).
  std::istream& stream() { return stream_; }

 private:
  // A stream buffer over the bytes, without a copy.
  class Buffer : public std::streambuf {
   public:
    void show(std::string& bytes) { setg(bytes.data(), bytes.data(), bytes.data() + bytes.size()); }
  };

  std::string bytes_;
  Buffer buffer_;
  std::istream stream_;
};

}  // namespace quarvel
