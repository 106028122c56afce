#pragma once
// A queue of type-erased closures over the world, kept in reusable blocks so that recording a
// command costs no allocation in the steady state. Closures never move once recorded.
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class World;

namespace detail {

inline constexpr std::size_t kCommandAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
constexpr std::size_t command_round_up(std::size_t n) {
  return (n + kCommandAlign - 1) / kCommandAlign * kCommandAlign;
}

class CommandQueue {
 public:
  CommandQueue() = default;
  CommandQueue(const CommandQueue&) = delete;
  CommandQueue& operator=(const CommandQueue&) = delete;
  ~CommandQueue() { clear(); }

  template <class F>
  void push(F&& f) {
    using Fn = std::decay_t<F>;
    static_assert(alignof(Fn) <= kCommandAlign, "command closure over-aligned");
    void* payload = allocate(command_round_up(sizeof(Fn)));
    new (payload) Fn(std::forward<F>(f));
    last_->run = [](void* p, World* world) {
      Fn& fn = *static_cast<Fn*>(p);
      if (world != nullptr) fn(*world);
      fn.~Fn();
    };
  }

  bool empty() const { return first_ == nullptr; }

  friend void swap(CommandQueue& a, CommandQueue& b) noexcept {
    std::swap(a.blocks_, b.blocks_);
    std::swap(a.block_, b.block_);
    std::swap(a.offset_, b.offset_);
    std::swap(a.first_, b.first_);
    std::swap(a.last_, b.last_);
  }

  // Runs every command in recording order and empties the queue.
  void apply(World& world);
  // Drops every command unrun.
  void clear();

 private:
  static constexpr std::size_t kBlockBytes = 64 * 1024;

  struct Header {
    void (*run)(void* payload, World* world);  // world null: destroy only
    Header* next;
  };
  struct Block {
    std::unique_ptr<std::byte[]> bytes;
    std::size_t size;
  };

  static constexpr std::size_t kHeaderBytes = command_round_up(sizeof(Header));

  // Appends a header with room for a payload of `bytes`; returns the payload.
  void* allocate(std::size_t bytes);
  void reset();

  std::vector<Block> blocks_;
  std::size_t block_ = 0;   // block being filled
  std::size_t offset_ = 0;  // within it
  Header* first_ = nullptr;
  Header* last_ = nullptr;
};

}  // namespace detail
}  // namespace engine
