#pragma once
// Per-type component storage: a sparse set. `sparse` maps an entity index to a slot, `dense`
// and `data` hold the entities and their components packed, so iteration walks memory in
// order. Removal moves the last slot into the gap.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ecs/entity.hpp"
#include "engine/ecs/type_info.hpp"

namespace engine {

class World;

// Called with the entity whose component was just added, or is about to be removed.
using Observer = std::function<void(World&, Entity)>;

namespace detail {

inline constexpr std::uint32_t kAbsent = 0xffffffffu;

class StorageBase {
 public:
  explicit StorageBase(std::string_view name) : name_(name) {}
  StorageBase(const StorageBase&) = delete;
  StorageBase& operator=(const StorageBase&) = delete;
  virtual ~StorageBase() = default;

  std::uint32_t slot_of(std::uint32_t index) const {
    return index < sparse_.size() ? sparse_[index] : kAbsent;
  }
  bool contains(std::uint32_t index) const { return slot_of(index) != kAbsent; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(dense_.size()); }
  const Entity* entities() const { return dense_.data(); }
  const std::uint32_t* sparse_data() const { return sparse_.data(); }
  std::uint32_t sparse_size() const { return static_cast<std::uint32_t>(sparse_.size()); }
  // The packed components, as the concrete storage's element type.
  virtual void* raw_data() = 0;
  std::string_view name() const { return name_; }

  // The entity must be present.
  virtual void erase(std::uint32_t index) = 0;

  // A live query locks the storages it reads: adding or removing an entry would move
  // components under its feet. Structural changes during iteration go through Commands.
  void lock() { ++locks_; }
  void unlock() { --locks_; }

  std::vector<std::shared_ptr<const Observer>> on_add;
  std::vector<std::shared_ptr<const Observer>> on_remove;

 protected:
  void check_unlocked() const {
    if (locks_ != 0) {
      ecs_fatal("component " + std::string(name_) +
                " added or removed while a query over it is iterating; use world.commands()");
    }
  }
  void add_slot(Entity e) {
    if (e.index >= sparse_.size()) sparse_.resize(std::size_t{e.index} + 1, kAbsent);
    sparse_[e.index] = size();
    dense_.push_back(e);
  }
  // Returns the freed slot; the caller moves its own last element there as well.
  std::uint32_t release_slot(std::uint32_t index) {
    const std::uint32_t slot = sparse_[index];
    const Entity last = dense_.back();
    dense_[slot] = last;
    sparse_[last.index] = slot;
    sparse_[index] = kAbsent;
    dense_.pop_back();
    return slot;
  }

  std::vector<std::uint32_t> sparse_;
  std::vector<Entity> dense_;
  std::uint32_t locks_ = 0;
  std::string_view name_;
};

template <class T>
class Storage final : public StorageBase {
 public:
  Storage() : StorageBase(type_name<T>()) {}

  T& at(std::uint32_t slot) { return data_[slot]; }
  T* find(std::uint32_t index) {
    const std::uint32_t slot = slot_of(index);
    return slot == kAbsent ? nullptr : &data_[slot];
  }

  // Replaces an existing component in place; returns true when the entity had none.
  template <class U>
  bool put(Entity e, U&& value) {
    const std::uint32_t slot = slot_of(e.index);
    if (slot != kAbsent) {
      data_[slot] = std::forward<U>(value);
      return false;
    }
    check_unlocked();
    data_.push_back(std::forward<U>(value));
    add_slot(e);
    return true;
  }

  void* raw_data() override { return data_.data(); }

  void erase(std::uint32_t index) override {
    check_unlocked();
    const std::uint32_t slot = release_slot(index);
    if (slot != data_.size() - 1) data_[slot] = std::move(data_.back());
    data_.pop_back();
  }

 private:
  std::vector<T> data_;
};

}  // namespace detail
}  // namespace engine
