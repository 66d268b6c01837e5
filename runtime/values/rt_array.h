// The script array value RtArray<T>: up to four dimensions over one contiguous block, the first
// index varying fastest, every access bounds-tested inline with an out-of-line failure path that
// reports, records error 9 and ends the program. Elements are numbers (double), RtString, int32 or
// records; the kinds differ only in capacity rounding and in how an element is reset.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "runtime/values/error_state.h"
#include "runtime/values/rt_math.h"
#include "runtime/values/rt_string.h"

namespace kvn {

// Element reset rules. Records get theirs from a Reset(Record&) overload found beside the record
// (field by field: numbers 0, strings empty); a record without one is assigned Record{}.
inline void Reset(double& value) { value = 0; }
inline void Reset(int32_t& value) { value = 0; }

// A script number used as an index or extent: truncated toward zero (rt_math.h TruncateToInt32),
// integers beyond the int32 range saturate.
struct ArrayIndex {
  template <class N>
  requires std::is_arithmetic_v<N>
  constexpr ArrayIndex(N number) : value(Convert(number)) {}  // NOLINT: implicit by design
  int32_t value;

 private:
  template <class N>
  static constexpr int32_t Convert(N number) {
    if constexpr (std::is_floating_point_v<N>) {
      return TruncateToInt32(static_cast<double>(number));
    } else if constexpr (std::is_signed_v<N>) {
      return static_cast<int32_t>(std::clamp<int64_t>(number, INT32_MIN, INT32_MAX));
    } else {
      return static_cast<int32_t>(std::min<uint64_t>(number, INT32_MAX));
    }
  }
};

template <class T>
struct RtArray;

namespace detail {

template <class T>
void ResetElement(T& element) {
  if constexpr (requires { Reset(element); }) {
    Reset(element);
  } else {
    element = T{};
  }
}

// Numbers and integers: (n rounded down to a multiple of 8) + 8. Strings and records: 0 for no
// element, else (n rounded down to a multiple of 64) + 64.
template <class T>
constexpr int32_t RoundedCapacity(int32_t n) {
  if constexpr (std::is_arithmetic_v<T>) {
    return (n & ~7) + 8;
  } else {
    return n == 0 ? 0 : (n & ~63) + 64;
  }
}

// Largest element count whose rounded capacity still fits an int32.
constexpr int64_t kMaxArrayElements = INT32_MAX - 64;

// Writes "bounds: [  10]" and "access: [  12]" (debugger output first, when one is attached, then
// standard error).
void WriteBoundsReport(const int32_t extents[4], const int32_t indices[4]);

// noexcept matters to the speed of every access: without it the call's exception path keeps
// floating-point values that live across an access out of their registers in the caller's loops.
template <class T>
[[gnu::noinline, gnu::cold]] T& FailedAccess(const RtArray<T>& array, int32_t i0, int32_t i1, int32_t i2,
                                             int32_t i3) noexcept;

}  // namespace detail

template <class T>
struct RtArray {
  T* data = nullptr;
  int32_t stride1 = 0;  // element distance of the second index: dim0
  int32_t stride2 = 0;  // of the third: dim0 * dim1
  int32_t stride3 = 0;  // of the fourth: dim0 * dim1 * dim2
  int32_t dim0 = 0;     // extents; dim1..dim3 as dimensioned, 0 when the index is not used
  int32_t dim1 = 0;
  int32_t dim2 = 0;
  int32_t dim3 = 0;
  int32_t count = 0;       // dim0 * max(1, dim1) * max(1, dim2) * max(1, dim3)
  int32_t dimensions = 0;  // 0 ... 4
  int32_t capacity = 0;    // elements allocated at data

  RtArray() = default;
  RtArray(const RtArray& other) { CopyArray(*this, other); }
  RtArray(RtArray&& other) noexcept { TakeOver(other); }
  RtArray& operator=(const RtArray& other) {
    CopyArray(*this, other);
    return *this;
  }
  RtArray& operator=(RtArray&& other) noexcept {
    if (this != &other) {
      delete[] data;
      TakeOver(other);
    }
    return *this;
  }
  ~RtArray() { delete[] data; }

  // Bounds-tested element: a(i0), a(i0, i1), ... with numbers (truncated toward zero) or integers.
  // A negative first index counts from the end. A failed access reports, records error 9 and ends
  // the program; when an end is already under way it yields a freshly reset scratch element of
  // this kind instead (writes to it are lost).
  T& operator()(ArrayIndex i0, ArrayIndex i1 = 0, ArrayIndex i2 = 0, ArrayIndex i3 = 0) {
    return At(i0.value, i1.value, i2.value, i3.value);
  }
  const T& operator()(ArrayIndex i0, ArrayIndex i1 = 0, ArrayIndex i2 = 0, ArrayIndex i3 = 0) const {
    return const_cast<RtArray*>(this)->At(i0.value, i1.value, i2.value, i3.value);
  }

  // The test of data against null is left out: dimensioning sets a positive dim0 only together with
  // a block, so i0 < dim0 already fails wherever data is null.
  T& At(int32_t i0, int32_t i1, int32_t i2, int32_t i3) {
    if (i0 < 0) i0 += dim0;
    if (static_cast<uint32_t>(i0) < static_cast<uint32_t>(dim0) && IndexFits(i1, dim1) && IndexFits(i2, dim2) &&
        IndexFits(i3, dim3)) [[likely]] {
      return data[i0 + i1 * stride1 + i2 * stride2 + i3 * stride3];
    }
    return detail::FailedAccess(*this, i0, i1, i2, i3);
  }

  // The elements of the first dimension (sorting works on these).
  T* begin() { return data; }
  T* end() { return data + (data != nullptr ? dim0 : 0); }

  void TakeOver(RtArray& other) noexcept {
    data = std::exchange(other.data, nullptr);
    stride1 = std::exchange(other.stride1, 0);
    stride2 = std::exchange(other.stride2, 0);
    stride3 = std::exchange(other.stride3, 0);
    dim0 = std::exchange(other.dim0, 0);
    dim1 = std::exchange(other.dim1, 0);
    dim2 = std::exchange(other.dim2, 0);
    dim3 = std::exchange(other.dim3, 0);
    count = std::exchange(other.count, 0);
    dimensions = std::exchange(other.dimensions, 0);
    capacity = std::exchange(other.capacity, 0);
  }

 private:
  // An index of an unused dimension (extent 0) may only be 0.
  static bool IndexFits(int32_t index, int32_t extent) {
    return static_cast<uint32_t>(index) < static_cast<uint32_t>(extent) || index == 0;
  }
};

// Address of the bounds-tested element (same rule as the call operator).
template <class T>
T* ArrayElement(RtArray<T>& array, ArrayIndex i0, ArrayIndex i1 = 0, ArrayIndex i2 = 0, ArrayIndex i3 = 0) {
  return &array.At(i0.value, i1.value, i2.value, i3.value);
}

// The report lines for a failed access with the (already adjusted) indices.
template <class T>
void ReportBoundsError(const RtArray<T>& array, int32_t i0, int32_t i1 = 0, int32_t i2 = 0, int32_t i3 = 0) {
  const int32_t extents[4] = {array.dim0, array.dim1, array.dim2, array.dim3};
  const int32_t indices[4] = {i0, i1, i2, i3};
  detail::WriteBoundsReport(extents, indices);
}

// Dimensions the array and resets the elements in use. The block is reused when the new count fits
// and e0 > 0; otherwise it is released and a new one of the rounded capacity is made. Negative
// extents count as 0. A block that cannot be had (or a count beyond the int32 range) records error 7
// and ends the program; the array is then left empty.
template <class T>
void DimArray(RtArray<T>& array, ArrayIndex e0, ArrayIndex e1 = 0, ArrayIndex e2 = 0, ArrayIndex e3 = 0) {
  const int32_t x0 = std::max(e0.value, 0);
  const int32_t x1 = std::max(e1.value, 0);
  const int32_t x2 = std::max(e2.value, 0);
  const int32_t x3 = std::max(e3.value, 0);
  int64_t n = x0;
  for (int32_t extent : {x1, x2, x3}) {
    n *= std::max(extent, 1);
    if (n > detail::kMaxArrayElements) break;
  }
  if (n > detail::kMaxArrayElements || x0 == 0 || n > array.capacity) {
    delete[] std::exchange(array.data, nullptr);
    array = RtArray<T>();
    const int32_t capacity = n > detail::kMaxArrayElements ? 0 : detail::RoundedCapacity<T>(static_cast<int32_t>(n));
    if (capacity > 0) array.data = new (std::nothrow) T[static_cast<size_t>(capacity)]();
    if (n > detail::kMaxArrayElements || (capacity > 0 && array.data == nullptr)) {
      SetLastError(kErrorOutOfMemory);
      EndProgram();
      return;
    }
    array.capacity = capacity;
  } else {
    for (int64_t i = 0; i < n; ++i) detail::ResetElement(array.data[i]);
  }
  array.dim0 = x0;
  array.dim1 = x1;
  array.dim2 = x2;
  array.dim3 = x3;
  array.stride1 = x0;
  array.stride2 = x1 * x0;
  array.stride3 = x1 * x0 * x2;
  array.count = static_cast<int32_t>(n);
  array.dimensions = x3 != 0 ? 4 : x2 != 0 ? 3 : x1 != 0 ? 2 : x0 > 0 ? 1 : 0;
}

// dim0 ... dim3 for which = 0 ... 3, else 0.
template <class T>
int32_t ArrayExtent(const RtArray<T>& array, ArrayIndex which) {
  switch (which.value) {
    case 0: return array.dim0;
    case 1: return array.dim1;
    case 2: return array.dim2;
    case 3: return array.dim3;
    default: return 0;
  }
}

// Dimensions target like source and copies its elements. Copying an array onto itself does nothing.
template <class T>
void CopyArray(RtArray<T>& target, const RtArray<T>& source) {
  if (&target == &source) return;
  DimArray(target, source.dim0, source.dim1, source.dim2, source.dim3);
  if (target.data == nullptr || source.data == nullptr) return;
  std::copy(source.data, source.data + std::min(target.count, source.count), target.data);
}

// Re-dimensions, keeping every element whose indices exist in both shapes (all four indices, for
// every element kind); the others start reset. A first extent below 1 empties the shape but keeps
// the block.
template <class T>
void ResizeArray(RtArray<T>& array, ArrayIndex e0, ArrayIndex e1 = 0, ArrayIndex e2 = 0, ArrayIndex e3 = 0) {
  if (e0.value < 1) {
    array.stride1 = array.stride2 = array.stride3 = 0;
    array.dim0 = array.dim1 = array.dim2 = array.dim3 = 0;
    array.count = array.dimensions = 0;
    return;
  }
  RtArray<T> resized;
  DimArray(resized, e0, e1, e2, e3);
  if (resized.data == nullptr) return;  // not allocatable, and an end is under way
  if (array.data != nullptr) {
    const int32_t n0 = std::min(array.dim0, resized.dim0);
    const int32_t n1 = std::min(std::max(array.dim1, 1), std::max(resized.dim1, 1));
    const int32_t n2 = std::min(std::max(array.dim2, 1), std::max(resized.dim2, 1));
    const int32_t n3 = std::min(std::max(array.dim3, 1), std::max(resized.dim3, 1));
    for (int32_t i3 = 0; i3 < n3; ++i3) {
      for (int32_t i2 = 0; i2 < n2; ++i2) {
        for (int32_t i1 = 0; i1 < n1; ++i1) {
          const T* from = array.data + i1 * array.stride1 + i2 * array.stride2 + i3 * array.stride3;
          T* to = resized.data + i1 * resized.stride1 + i2 * resized.stride2 + i3 * resized.stride3;
          std::copy(from, from + n0, to);
        }
      }
    }
  }
  array = std::move(resized);
}

// DimArray(array, n), then elements 0 ... n - 1 from values.
template <class T>
void DimArrayFromList(RtArray<T>& array, ArrayIndex n, const T* values) {
  DimArray(array, n);
  for (int32_t i = 0; i < array.dim0; ++i) array(i) = values[i];
}

namespace detail {

// The order without a callback. A record is ordered by its first field, which must be a number: in
// a standard-layout record the first field shares the record's address.
template <class T>
double DefaultCompare(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, RtString>) {
    return CompareText(a, b);
  } else if constexpr (std::is_arithmetic_v<T>) {
    return a < b ? -1 : (b < a ? 1 : 0);
  } else {
    static_assert(std::is_standard_layout_v<T> && sizeof(T) >= sizeof(double),
                  "a record sorted without a callback must be a plain struct whose first field is a double");
    const double ka = *reinterpret_cast<const double*>(&a);
    const double kb = *reinterpret_cast<const double*>(&b);
    return ka < kb ? -1 : (kb < ka ? 1 : 0);
  }
}

// The partition sort over the inclusive range [first, last]. The pivot is the element at last,
// referenced in place, and the right cursor moves up towards it; these give the order of equal
// elements that scripts depend on. Both cursors stay inside the range whatever the callback
// returns. The larger part is handled by the loop so the recursion depth stays logarithmic (the
// two parts are disjoint, so the order of handling them does not change the result).
template <class T, class Compare>
void SortRange(T* elements, int32_t first, int32_t last, Compare& compare) {
  auto order = [&compare](const T& a, const T& b) { return TruncateToInt32(static_cast<double>(compare(a, b))); };
  while (first < last) {
    const T& pivot = elements[last];
    int32_t i = first;
    int32_t j = last;
    do {
      while (i < last && order(elements[i], pivot) < 0) ++i;
      while (j < last && order(elements[j], pivot) > 0) ++j;
      if (i <= j) {
        using std::swap;
        swap(elements[i], elements[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - first < last - i) {
      if (first < j) SortRange(elements, first, j, compare);
      first = i;
    } else {
      if (i < last) SortRange(elements, i, last, compare);
      last = j;
    }
  }
}

}  // namespace detail

// Sorts the elements of the first dimension in ascending order of compare(a, b), a callable of two
// elements returning a number that is truncated toward zero (so 0.7 counts as equal). Without a
// callback (or with a null function pointer): numbers and integers by value, strings by byte order,
// records by their first field, which must be a double.
template <class T, class Compare>
void SortArray(RtArray<T>& array, Compare compare) {
  if (array.data == nullptr || array.dim0 < 2) return;
  if constexpr (std::is_pointer_v<Compare> || std::is_null_pointer_v<Compare>) {
    if (compare == nullptr) {
      auto byDefault = detail::DefaultCompare<T>;
      detail::SortRange(array.data, 0, array.dim0 - 1, byDefault);
      return;
    }
  }
  if constexpr (!std::is_null_pointer_v<Compare>) detail::SortRange(array.data, 0, array.dim0 - 1, compare);
}

template <class T>
void SortArray(RtArray<T>& array) {
  SortArray(array, nullptr);
}

namespace detail {

template <class T>
T& FailedAccess(const RtArray<T>& array, int32_t i0, int32_t i1, int32_t i2, int32_t i3) noexcept {
  ReportBoundsError(array, i0, i1, i2, i3);
  SetLastError(kErrorOutOfBounds);
  EndProgram();
  static T scratch;
  ResetElement(scratch);
  return scratch;
}

}  // namespace detail

}  // namespace kvn
