#pragma once
// Writing a file whole or not at all, and only where a file may be written.

#include <string>
#include <string_view>
#include <vector>

namespace quarvel {

/// Refuses a path that must not be written over: one that exists and is not a regular file
/// (a folder, named pipe, device or socket, or a link to one), or that is the very file of
/// one of `inputs` under any name (the file being read). Throws FileError "Cannot write
/// <path>: it is a named pipe (FIFO), not a file" or "Cannot write <path>: it is the input
/// file <input>". A path that does not exist yet, or a link to a regular file (which the
/// writer replaces, leaving what it pointed to alone), passes.
void checkOutputPath(const std::string& path, const std::vector<std::string>& inputs = {});

/// Writes `data` to `path`: refused as checkOutputPath says, otherwise into a temporary file
/// of its own, created exclusively beside `path` (never a fixed name), flushed to the disk
/// and given the target's mode (or the usual mode of a new file), then renamed over `path`.
/// On any failure the temporary file is removed, `path` is left as it was, and FileError
/// "<system reason> (saving <path>)" is thrown.
void writeFileAtomically(const std::string& path, std::string_view data,
                         const std::vector<std::string>& inputs = {});

}  // namespace quarvel
