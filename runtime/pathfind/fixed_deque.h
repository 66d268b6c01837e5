// FixedDeque: a double-ended sequence in a ring of slots whose capacity is fixed when it is set
// up, so that adding and removing never allocates. The planner's open list is FixedDeque<Node*>.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

namespace kvn {

template <typename T>
class FixedDeque {
 public:
  FixedDeque() = default;
  FixedDeque(const FixedDeque&) = delete;
  FixedDeque& operator=(const FixedDeque&) = delete;
  virtual ~FixedDeque() {
    delete[] items_;
    delete[] spare_;
  }

  // Replaces the buffers by two of n slots and empties the sequence. False when they cannot be
  // allocated; the capacity is then 0.
  bool SetCapacity(uint32_t n) {
    delete[] items_;
    delete[] spare_;
    items_ = spare_ = nullptr;
    capacity_ = 0;
    MakeEmpty();
    if (n == 0) return true;
    items_ = new (std::nothrow) T[n];
    spare_ = new (std::nothrow) T[n];
    if (!items_ || !spare_) {
      delete[] items_;
      delete[] spare_;
      items_ = spare_ = nullptr;
      return false;
    }
    capacity_ = n;
    return true;
  }

  void MakeEmpty() {
    head_ = tail_ = 0;
    empty_ = true;
  }

  uint32_t Capacity() const { return capacity_; }
  bool IsEmpty() const { return empty_; }
  bool IsFull() const { return Size() == capacity_; }
  uint32_t Size() const {
    if (empty_) return 0;
    return tail_ > head_ ? tail_ - head_ : capacity_ - head_ + tail_;
  }

  // Element i counted from the front; a default T when there is none.
  T At(uint32_t i) const { return i < Size() ? items_[Slot(i)] : T{}; }
  T Back() const { return empty_ ? T{} : items_[Before(tail_)]; }

  bool PushBack(T item) {
    if (IsFull()) return false;
    items_[tail_] = std::move(item);
    tail_ = After(tail_);
    empty_ = false;
    return true;
  }
  bool PushFront(T item) {
    if (IsFull()) return false;
    head_ = Before(head_);
    items_[head_] = std::move(item);
    empty_ = false;
    return true;
  }
  bool PopBack() {
    if (empty_) return false;
    tail_ = Before(tail_);
    empty_ = head_ == tail_;
    return true;
  }
  bool PopFront() {
    if (empty_) return false;
    head_ = After(head_);
    empty_ = head_ == tail_;
    return true;
  }

  // Puts item before element i (i = Size() adds it at the back).
  bool InsertAt(uint32_t i, T item) {
    const uint32_t size = Size();
    if (i == size) return PushBack(std::move(item));
    if (i == 0) return PushFront(std::move(item));
    if (size == capacity_ || i > size) return false;
    T* out = CopyOut(0, i, spare_);
    *out++ = std::move(item);
    CopyOut(i, size, out);
    Adopt(size + 1);
    return true;
  }

  // Removes element i.
  bool EraseAt(uint32_t i) {
    if (empty_) return false;
    const uint32_t size = Size();
    if (i == size - 1) return PopBack();
    if (i == 0) return PopFront();
    if (i >= size) return false;
    CopyOut(i + 1, size, CopyOut(0, i, spare_));
    Adopt(size - 1);
    return true;
  }

 private:
  uint32_t Slot(uint32_t i) const { return head_ + i < capacity_ ? head_ + i : head_ + i - capacity_; }
  uint32_t After(uint32_t slot) const { return slot + 1 == capacity_ ? 0 : slot + 1; }
  uint32_t Before(uint32_t slot) const { return slot == 0 ? capacity_ - 1 : slot - 1; }

  // Copies elements [from, to) to out, in order; returns the end of what it wrote.
  T* CopyOut(uint32_t from, uint32_t to, T* out) const {
    if (from == to) return out;
    const uint32_t first = Slot(from);
    const uint32_t last = Slot(to - 1);
    if (first <= last) return std::copy(items_ + first, items_ + last + 1, out);
    out = std::copy(items_ + first, items_ + capacity_, out);
    return std::copy(items_, items_ + last + 1, out);
  }

  // Makes the spare buffer, filled with size elements from its slot 0, the ring.
  void Adopt(uint32_t size) {
    std::swap(items_, spare_);
    head_ = 0;
    tail_ = size == capacity_ ? 0 : size;
    empty_ = size == 0;
  }

  T* items_ = nullptr;
  T* spare_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t head_ = 0;  // slot of the first element
  uint32_t tail_ = 0;  // slot after the last element
  bool empty_ = true;
};

}  // namespace kvn
