// FixedDeque: a double-ended sequence in a ring of slots whose capacity is fixed when it is set
// up, so that adding and removing never allocates. The planner's open list is FixedDeque<Node*>.
// Inserting or erasing inside the sequence moves only the elements on its shorter side.
#pragma once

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
  virtual ~FixedDeque() { delete[] items_; }

  // Replaces the ring by one of n slots and empties the sequence. False when it cannot be
  // allocated; the capacity is then 0.
  bool SetCapacity(uint32_t n) {
    delete[] items_;
    items_ = nullptr;
    capacity_ = 0;
    MakeEmpty();
    if (n == 0) return true;
    items_ = new (std::nothrow) T[n];
    if (!items_) return false;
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
    if (i < size - i) {  // the elements before i move one slot towards the front
      head_ = Before(head_);
      for (uint32_t k = 0; k < i; ++k) items_[Slot(k)] = std::move(items_[Slot(k + 1)]);
    } else {  // the elements from i on move one slot towards the back
      tail_ = After(tail_);
      for (uint32_t k = size; k > i; --k) items_[Slot(k)] = std::move(items_[Slot(k - 1)]);
    }
    items_[Slot(i)] = std::move(item);
    return true;
  }

  // Removes element i.
  bool EraseAt(uint32_t i) {
    if (empty_) return false;
    const uint32_t size = Size();
    if (i == size - 1) return PopBack();
    if (i == 0) return PopFront();
    if (i >= size) return false;
    if (i < size - 1 - i) {  // the elements before i close the gap from the front
      for (uint32_t k = i; k > 0; --k) items_[Slot(k)] = std::move(items_[Slot(k - 1)]);
      head_ = After(head_);
    } else {  // the elements after i close it from the back
      for (uint32_t k = i; k + 1 < size; ++k) items_[Slot(k)] = std::move(items_[Slot(k + 1)]);
      tail_ = Before(tail_);
    }
    return true;
  }

 private:
  uint32_t Slot(uint32_t i) const { return head_ + i < capacity_ ? head_ + i : head_ + i - capacity_; }
  uint32_t After(uint32_t slot) const { return slot + 1 == capacity_ ? 0 : slot + 1; }
  uint32_t Before(uint32_t slot) const { return slot == 0 ? capacity_ - 1 : slot - 1; }

  T* items_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t head_ = 0;  // slot of the first element
  uint32_t tail_ = 0;  // slot after the last element
  bool empty_ = true;
};

}  // namespace kvn
