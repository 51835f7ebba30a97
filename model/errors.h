#pragma once
// Errors of the model layer. Each carries the message the user sees.

#include <stdexcept>
#include <string>

namespace quarvel {

/// A text that does not convert to a number: `"<text>" is an invalid integer` or
/// `"<text>" is an invalid float`, optionally followed by where the text stands.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A file that cannot be opened, read or written. The message starts with "File not found",
/// "Invalid input" or the system's reason, then says where (file, line, record, value).
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Counts, table sizes or sites that cannot describe a model or do not fit each other
/// (a negative count, lvatm above ndz, too many sites, a table smaller than its count).
class ModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace quarvel
