#pragma once
// Errors raised by the numerical core. Each carries the message the user sees.

#include <stdexcept>
#include <string>

namespace quarvel {

/// Any error of the numerical core; the message is the user-facing text.
class NumericsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A floating-point fault: "Division by zero", "Invalid floating point operation" or
/// "Floating point overflow".
class FloatingPointError : public NumericsError {
 public:
  using NumericsError::NumericsError;
};

/// A linear system whose matrix has a row without any non-zero coefficient.
class SingularMatrixError : public NumericsError {
 public:
  using NumericsError::NumericsError;
};

/// A calculation that ran out of memory: "Not enough memory for a mesh of N x M cells (about
/// X GB needed)".
class NotEnoughMemoryError : public NumericsError {
 public:
  using NumericsError::NumericsError;
};

/// A model refused before any computation; the message names the count, cell or period.
class ModelCheckError : public NumericsError {
 public:
  using NumericsError::NumericsError;
};

}  // namespace quarvel
