#pragma once
// Errors of the model layer. Each carries the message the user sees.

#include <stdexcept>
#include <string>
#include <utility>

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

/// A file whose text does not read as its format says: the message (starting "Invalid
/// input: line N, ...") and where reading stopped, as data.
class ParseError : public FileError {
 public:
  ParseError(const std::string& message, std::string file, int line, int column,
             std::string expected, std::string seen)
      : FileError(message),
        file_(std::move(file)),
        line_(line),
        column_(column),
        expected_(std::move(expected)),
        seen_(std::move(seen)) {}

  const std::string& file() const { return file_; }          ///< the file's name, may be empty
  int line() const { return line_; }                         ///< line, from 1
  int column() const { return column_; }                     ///< column, from 1; 0 when not known
  const std::string& expected() const { return expected_; }  ///< what the format asks for
  const std::string& seen() const { return seen_; }          ///< what stood there; empty at the end

 private:
  std::string file_;
  int line_;
  int column_;
  std::string expected_;
  std::string seen_;
};

/// Counts, table sizes or sites that cannot describe a model or do not fit each other
/// (a negative count, lvatm above ndz, too many sites, a table smaller than its count).
class ModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace quarvel
