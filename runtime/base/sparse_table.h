// A table of a fixed number of entries that all start value-initialised, whose storage is made one
// page of entries at a time when an entry of the page is first reached: the runtime's slot tables
// number thousands of entries of which a program uses a handful. Entries never move once made.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace kvn {

template <typename T, size_t kSize, size_t kPage = 256>
class SparseTable {
 public:
  static constexpr size_t size() { return kSize; }

  // The entry, its page made first when it has none.
  T& operator[](size_t index) {
    std::unique_ptr<T[]>& page = pages_[index / kPage];
    if (page == nullptr) page = std::make_unique<T[]>(kPage);
    return page[index % kPage];
  }

  // The entry as it reads, without making its page: an entry of a page not made is still fresh.
  const T& Peek(size_t index) const {
    const std::unique_ptr<T[]>& page = pages_[index / kPage];
    return page == nullptr ? kFresh : page[index % kPage];
  }

  // Calls visit(index, entry) for each entry of the pages made so far, in index order; the entries
  // of the other pages are all fresh.
  template <typename Visit>
  void ForEachMade(Visit visit) {
    for (size_t p = 0; p < pages_.size(); ++p) {
      if (pages_[p] == nullptr) continue;
      for (size_t i = 0; i < kPage && p * kPage + i < kSize; ++i) visit(p * kPage + i, pages_[p][i]);
    }
  }

  size_t PagesMade() const {
    size_t made = 0;
    for (const auto& page : pages_) made += page != nullptr ? 1 : 0;
    return made;
  }

  // Every entry fresh again, the storage given back.
  void Clear() {
    for (auto& page : pages_) page.reset();
  }

 private:
  static inline const T kFresh{};
  std::array<std::unique_ptr<T[]>, (kSize + kPage - 1) / kPage> pages_{};
};

}  // namespace kvn
