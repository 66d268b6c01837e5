// What the C++ library of the web build's Emscripten (its libc++ 13) lacks of C++20 and the runtime
// uses, made from the compiler's own built-ins. Included first into every C++ source of the web
// build; a library that has them leaves this empty.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>

namespace std {

template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

}  // namespace std
#endif
