#pragma once
// Double-buffered events. Events<E> is a resource; every frame the app calls update(), which
// drops what was sent two updates ago, so an event stays readable for the frame it was sent in
// and the next one, whichever order sender and reader run in. Each reader keeps a cursor (a
// system's is its local state, see World::read_events) and sees every event once.
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

namespace engine {

template <class E>
struct EventCursor {
  std::uint64_t next = 0;  // id of the first event not yet read
};

// The unread events at the time of reading, oldest first. Valid until the next send or update.
template <class E>
class EventView {
 public:
  EventView(std::span<const E> older, std::span<const E> newer) : older_(older), newer_(newer) {}

  class Iterator {
   public:
    using value_type = E;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    const E& operator*() const { return *at_; }
    const E* operator->() const { return at_; }
    Iterator& operator++() {
      if (++at_ == first_end_) at_ = second_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

   private:
    friend class EventView;
    Iterator(const E* at, const E* first_end, const E* second)
        : at_(at), first_end_(first_end), second_(second) {}
    const E* at_ = nullptr;
    const E* first_end_ = nullptr;
    const E* second_ = nullptr;
  };

  Iterator begin() const {
    if (older_.empty()) return Iterator(newer_.data(), nullptr, nullptr);
    return Iterator(older_.data(), older_.data() + older_.size(), newer_.data());
  }
  Iterator end() const { return Iterator(newer_.data() + newer_.size(), nullptr, nullptr); }
  std::size_t size() const { return older_.size() + newer_.size(); }
  bool empty() const { return size() == 0; }

 private:
  std::span<const E> older_;
  std::span<const E> newer_;
};

template <class E>
class Events {
 public:
  void send(E event) { newer_.push_back(std::move(event)); }

  void update() {
    std::swap(older_, newer_);
    newer_.clear();
    older_first_ = newer_first_;
    newer_first_ += older_.size();
  }

  // Hands out everything the cursor has not seen and moves it past the end.
  EventView<E> read(EventCursor<E>& cursor) const {
    const std::uint64_t end = newer_first_ + newer_.size();
    std::uint64_t from = cursor.next < older_first_ ? older_first_ : cursor.next;
    if (from > end) from = end;  // a cursor from another Events<E>
    cursor.next = end;
    std::span<const E> older(older_);
    std::span<const E> newer(newer_);
    if (from >= newer_first_) return {{}, newer.subspan(from - newer_first_)};
    return {older.subspan(from - older_first_), newer};
  }

  // Forgets every event; cursors stay valid.
  void clear() {
    newer_first_ += newer_.size();
    older_first_ = newer_first_;
    older_.clear();
    newer_.clear();
  }

  std::size_t size() const { return older_.size() + newer_.size(); }
  bool empty() const { return size() == 0; }

 private:
  std::vector<E> older_;
  std::vector<E> newer_;
  std::uint64_t older_first_ = 0;  // id of older_[0]
  std::uint64_t newer_first_ = 0;  // id of newer_[0]
};

}  // namespace engine
