#pragma once
// Errors of the model layer. Each carries the message the user sees.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace quarvel {

/// Most characters of an offending text that a message quotes.
inline constexpr std::size_t MaxQuotedChars = 40;

/// `text` in double quotes, for a message. A text longer than MaxQuotedChars characters is
/// cut there (never inside a UTF-8 sequence), followed by "..." and its length, which is
/// `length` when `text` is only the start of the offending text:
/// `"1111111111111111111111111111111111111111..." (104857600 characters)`.
inline std::string quotedText(std::string_view text, std::size_t length = std::string_view::npos) {
  if (length == std::string_view::npos) length = text.size();
  if (length <= MaxQuotedChars && text.size() <= MaxQuotedChars)
    return "\"" + std::string(text) + "\"";
  std::size_t cut = std::min(MaxQuotedChars, text.size());
  while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  return "\"" + std::string(text.substr(0, cut)) + "...\" (" + std::to_string(length) +
         " characters)";
}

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
  ParseError(const std::string& message, std::string file, std::int64_t line, std::int64_t column,
             std::string expected, std::string seen)
      : FileError(message),
        file_(std::move(file)),
        line_(line),
        column_(column),
        expected_(std::move(expected)),
        seen_(std::move(seen)) {}

  const std::string& file() const { return file_; }          ///< the file's name, may be empty
  std::int64_t line() const { return line_; }                ///< line, from 1
  std::int64_t column() const { return column_; }            ///< column, from 1; 0 when not known
  const std::string& expected() const { return expected_; }  ///< what the format asks for
  const std::string& seen() const { return seen_; }          ///< what stood there; empty at the end

 private:
  std::string file_;
  std::int64_t line_;
  std::int64_t column_;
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
