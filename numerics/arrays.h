#pragma once
// Dynamic arrays of the numerical core.
//
// The core indexes its arrays from 1; element 0 exists and is unused unless a routine
// says otherwise. A routine takes its arrays by reference and sets their lengths
// itself: setting a length keeps the existing elements and gives new ones the value
// zero, so callers may pass empty arrays for outputs.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "numerics/complex.h"

namespace quarvel {

/// A growable array whose new elements are zero; indexing is unchecked in release builds.
template <class T>
class DynArray {
 public:
  DynArray() = default;
  /// An array of `length` zero elements.
  explicit DynArray(std::size_t length) : items_(length) {}

  /// Number of elements, element 0 included.
  std::size_t length() const { return items_.size(); }
  /// Resizes to `length` elements, keeping existing ones; new elements are zero.
  void setLength(std::size_t length) { items_.resize(length); }

  T& operator[](std::size_t i) {
    assert(i < items_.size());
    return items_[i];
  }
  const T& operator[](std::size_t i) const {
    assert(i < items_.size());
    return items_[i];
  }

  T* data() { return items_.data(); }
  const T* data() const { return items_.data(); }

 private:
  std::vector<T> items_;
};

using DArray = DynArray<long double>;   ///< extended reals
using CArray = DynArray<complex>;       ///< complex values
using IArray = DynArray<std::int32_t>;  ///< 32-bit signed integers
using DDArray = DynArray<DArray>;       ///< two-dimensional: rows of extended reals
using CCArray = DynArray<CArray>;       ///< two-dimensional: rows of complex values

/// Sets a two-dimensional array to `rows` rows of `columns` elements each, keeping contents.
template <class T>
void setLength(DynArray<DynArray<T>>& a, std::size_t rows, std::size_t columns) {
  a.setLength(rows);
  for (std::size_t r = 0; r < rows; ++r) a[r].setLength(columns);
}

}  // namespace quarvel
