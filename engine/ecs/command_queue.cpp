/*
 * Stores closures one after another in blocks and links their headers in recording order. Applying
 * runs and destroys each closure, clearing only destroys it, and both then rewind to the first
 * block without freeing memory.
 */
#include "engine/ecs/command_queue.hpp"

#include <algorithm>

namespace engine::detail {

void* CommandQueue::allocate(std::size_t bytes) {
  const std::size_t need = kHeaderBytes + bytes;
  // A closure is not split: the rest of a block too small for it stays unused until the next
  // reset.
  while (block_ < blocks_.size() && offset_ + need > blocks_[block_].size) {
    ++block_;
    offset_ = 0;
  }
  if (block_ == blocks_.size()) {
    const std::size_t size = std::max(kBlockBytes, need);
    blocks_.push_back({std::make_unique<std::byte[]>(size), size});
    offset_ = 0;
  }
  std::byte* at = blocks_[block_].bytes.get() + offset_;
  offset_ += need;
  // run stays null until push() has constructed the closure, so apply() and clear() skip an entry
  // whose constructor threw.
  Header* header = new (at) Header{nullptr, nullptr};
  if (last_ != nullptr) {
    last_->next = header;
  } else {
    first_ = header;
  }
  last_ = header;
  return at + kHeaderBytes;
}

void CommandQueue::apply(World& world) {
  for (Header* h = first_; h != nullptr; h = h->next) {
    if (h->run != nullptr) h->run(reinterpret_cast<std::byte*>(h) + kHeaderBytes, &world);
  }
  reset();
}

void CommandQueue::clear() {
  for (Header* h = first_; h != nullptr; h = h->next) {
    if (h->run != nullptr) h->run(reinterpret_cast<std::byte*>(h) + kHeaderBytes, nullptr);
  }
  reset();
}

void CommandQueue::reset() {
  first_ = last_ = nullptr;
  block_ = 0;
  offset_ = 0;
}

}  // namespace engine::detail
