#include "model/text_reader.h"

#include "model/errors.h"

namespace quarvel {

namespace {

constexpr int EndOfFile = -1;
constexpr int CtrlZ = 26;

}  // namespace

TextReader::TextReader(std::istream& in, std::string sourceName)
    : in_(in), sourceName_(std::move(sourceName)) {}

int TextReader::peekChar() {
  if (ended_) return EndOfFile;
  const auto ch = in_.peek();
  if (ch == std::istream::traits_type::eof()) {
    if (in_.bad()) fail(line_, "the file cannot be read");
    ended_ = true;
    return EndOfFile;
  }
  if (ch == CtrlZ) {
    ended_ = true;
    return EndOfFile;
  }
  return ch;
}

int TextReader::getChar() {
  const int ch = peekChar();
  if (ch != EndOfFile) {
    in_.get();
    ++column_;
  }
  return ch;
}

void TextReader::endLine(int ch) {
  if (ch == '\r' && peekChar() == '\n') in_.get();
  ++line_;
  column_ = 1;
}

TextToken TextReader::nextToken() {
  TextToken token;
  for (;;) {
    const int ch = peekChar();
    if (ch == EndOfFile) {
      token.atEnd = true;
      token.line = line_;
      token.column = column_;
      lastTokenLine_ = line_;
      return token;
    }
    if (ch >= 33) break;
    getChar();
    if (ch == '\n' || ch == '\r') {
      endLine(ch);
      token.skippedLineEnd = true;
    }
  }
  token.line = line_;
  token.column = column_;
  lastTokenLine_ = line_;
  for (int ch = peekChar(); ch != EndOfFile && ch >= 33; ch = peekChar())
    token.text += static_cast<char>(getChar());
  return token;
}

void TextReader::skipRestOfLine() {
  for (;;) {
    const int ch = getChar();
    if (ch == EndOfFile) return;
    if (ch == '\n' || ch == '\r') {
      endLine(ch);
      return;
    }
  }
}

std::string TextReader::readLine() {
  std::string text;
  for (;;) {
    const int ch = getChar();
    if (ch == EndOfFile) return text;
    if (ch == '\n' || ch == '\r') {
      endLine(ch);
      return text;
    }
    text += static_cast<char>(ch);
  }
}

void TextReader::fail(int line, std::string_view what) const {
  failAt(line, 0, what, std::string(), std::string());
}

void TextReader::failAt(int line, int column, std::string_view what, std::string expected,
                        std::string seen) const {
  std::string message = "Invalid input: line " + std::to_string(line) + ", ";
  message += what;
  if (!sourceName_.empty()) message += " (file " + sourceName_ + ")";
  throw ParseError(message, sourceName_, line, column, std::move(expected), std::move(seen));
}

void TextReader::failOnToken(const TextToken& token, std::string expected,
                             const std::string& what) const {
  failAt(token.line, token.column, what + ": \"" + token.text + "\"", std::move(expected),
         token.text);
}

}  // namespace quarvel
