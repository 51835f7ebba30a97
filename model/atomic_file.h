#pragma once
// Writing a file whole or not at all.

#include <string>
#include <string_view>

namespace quarvel {

/// Writes `data` to `path`: into a temporary file of its own, created exclusively beside
/// `path` (never a fixed name), flushed to the disk and given the target's mode (or the
/// usual mode of a new file), then renamed over `path`. On any failure the temporary file
/// is removed, `path` is left as it was, and FileError "<system reason> (saving <path>)" is
/// thrown.
void writeFileAtomically(const std::string& path, std::string_view data);

}  // namespace quarvel
