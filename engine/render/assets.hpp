#pragma once
// Asset stores with strong, counted handles. A handle keeps its asset alive; when the last
// handle to an asset is dropped, the store releases the asset at its next `collect()`. Ids are
// the weak form: cheap to copy and hash, and they never keep anything alive.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace engine {

struct AssetId {
  std::uint32_t index = UINT32_MAX;
  std::uint32_t generation = 0;
  bool valid() const { return index != UINT32_MAX; }
  friend bool operator==(const AssetId&, const AssetId&) = default;
  friend auto operator<=>(const AssetId&, const AssetId&) = default;
};

namespace detail {

// Ids whose last handle went away, waiting for the store to release them.
struct DropQueue {
  std::mutex mutex;
  std::vector<AssetId> dropped;
};

struct HandleCount {
  AssetId id;
  std::shared_ptr<DropQueue> queue;
  ~HandleCount() {
    std::lock_guard lock(queue->mutex);
    queue->dropped.push_back(id);
  }
};

}  // namespace detail

template <typename T>
class Handle {
 public:
  Handle() = default;
  AssetId id() const { return count_ ? count_->id : AssetId{}; }
  bool valid() const { return count_ != nullptr; }
  explicit operator bool() const { return valid(); }
  friend bool operator==(const Handle& a, const Handle& b) { return a.id() == b.id(); }
  // Number of strong handles to the asset (for tests and diagnostics).
  long use_count() const { return count_.use_count(); }

 private:
  template <typename>
  friend class Assets;
  explicit Handle(std::shared_ptr<detail::HandleCount> c) : count_(std::move(c)) {}
  std::shared_ptr<detail::HandleCount> count_;
};

template <typename T>
class Assets {
 public:
  Assets() : queue_(std::make_shared<detail::DropQueue>()) {}
  Assets(const Assets&) = delete;
  Assets& operator=(const Assets&) = delete;
  Assets(Assets&&) = default;
  Assets& operator=(Assets&&) = default;

  Handle<T> add(T asset) {
    std::uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<std::uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.value.emplace(std::move(asset));
    ++s.version;
    ++live_;
    auto count = std::make_shared<detail::HandleCount>();
    count->id = AssetId{index, s.generation};
    count->queue = queue_;
    s.handle = count;
    return Handle<T>(std::move(count));
  }

  // A new strong handle to a live asset (from an id someone else keeps alive).
  std::optional<Handle<T>> strong(AssetId id) const {
    const Slot* s = slot(id);
    if (!s) return std::nullopt;
    auto count = s->handle.lock();
    if (!count) return std::nullopt;
    return Handle<T>(std::move(count));
  }

  const T* get(AssetId id) const {
    const Slot* s = slot(id);
    return s ? &*s->value : nullptr;
  }
  const T* get(const Handle<T>& h) const { return get(h.id()); }

  // Write access; the asset counts as changed (the renderer uploads it again).
  T* get_mut(AssetId id) {
    Slot* s = const_cast<Slot*>(slot(id));
    if (!s) return nullptr;
    ++s->version;
    return &*s->value;
  }
  T* get_mut(const Handle<T>& h) { return get_mut(h.id()); }

  bool contains(AssetId id) const { return slot(id) != nullptr; }
  // Changes with every write through `get_mut`; 0 for an id that is not live.
  std::uint64_t version(AssetId id) const {
    const Slot* s = slot(id);
    return s ? s->version : 0;
  }
  std::size_t size() const { return live_; }

  // Releases the assets whose last handle was dropped. Returns how many were released.
  std::size_t collect() {
    std::vector<AssetId> dropped;
    {
      std::lock_guard lock(queue_->mutex);
      dropped.swap(queue_->dropped);
    }
    std::size_t n = 0;
    for (AssetId id : dropped) {
      if (id.index >= slots_.size()) continue;
      Slot& s = slots_[id.index];
      if (s.generation != id.generation || !s.value) continue;
      // A handle revived through `strong` after the drop was queued keeps the asset.
      if (!s.handle.expired()) continue;
      s.value.reset();
      ++s.generation;
      free_.push_back(id.index);
      --live_;
      ++n;
    }
    return n;
  }

  template <typename F>
  void for_each(F&& f) const {
    for (std::uint32_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].value) f(AssetId{i, slots_[i].generation}, *slots_[i].value);
    }
  }

 private:
  struct Slot {
    std::optional<T> value;
    std::uint32_t generation = 0;
    std::uint64_t version = 0;
    std::weak_ptr<detail::HandleCount> handle;
  };
  const Slot* slot(AssetId id) const {
    if (id.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[id.index];
    if (s.generation != id.generation || !s.value) return nullptr;
    return &s;
  }
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::size_t live_ = 0;
  std::shared_ptr<detail::DropQueue> queue_;
};

}  // namespace engine

template <>
struct std::hash<engine::AssetId> {
  std::size_t operator()(const engine::AssetId& id) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t(id.generation) << 32) | id.index);
  }
};
