#include "engine/ecs/world.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace engine {
namespace detail {

void ecs_fatal(std::string_view message) {
  std::fprintf(stderr, "engine: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

std::uint32_t next_type_index() {
  static std::atomic<std::uint32_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace detail

World::World() : parents_(&storage<Parent>()), children_(&storage<Children>()) {}

World::~World() {
  // Recorded closures may own components and resources; drop them while everything they
  // could refer to still exists.
  queue_.clear();
  applying_.clear();
}

Entity World::allocate_entity() {
  std::uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    if (slots_.size() >= Entity::kNoIndex) detail::ecs_fatal("out of entity indices");
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.push_back({});
  }
  slots_[index].alive = true;
  ++alive_;
  return Entity{index, slots_[index].generation};
}

bool World::despawn(Entity e) {
  if (!is_alive(e)) return false;
  // Observers see the entity whole, before anything is taken away.
  for (std::size_t i = 0; remove_observers_ != 0 && i < storage_list_.size(); ++i) {
    detail::StorageBase& s = *storage_list_[i];
    if (!s.on_remove.empty() && s.contains(e.index)) {
      notify(s.on_remove, e);
      if (!is_alive(e)) return true;
    }
  }
  if (const Parent* p = parents_->find(e.index)) detach_child(p->entity, e);
  if (Children* c = children_->find(e.index)) {
    const std::vector<Entity> children = std::move(c->entities);
    c->entities.clear();
    for (Entity child : children) {
      if (is_alive(child) && parents_->contains(child.index)) erase_component(*parents_, child);
    }
  }
  if (!is_alive(e)) return true;
  for (detail::StorageBase* s : storage_list_) {
    if (s->contains(e.index)) s->erase(e.index);
  }
  detail::EntitySlot& slot = slots_[e.index];
  slot.alive = false;
  --alive_;
  // A slot whose generation wrapped around is retired, so that no stale handle can match it.
  if (++slot.generation != 0) free_.push_back(e.index);
  return true;
}

void World::despawn_recursive(Entity e) {
  if (!is_alive(e)) return;
  despawn_descendants(e);
  despawn(e);
}

void World::despawn_descendants(Entity e) {
  // Top-down, so that below the first level every parent is gone before its children and none
  // has to be searched for in a list; the first level goes last to first, each found at the
  // end of e's list.
  std::vector<Entity> subtree(children(e).rbegin(), children(e).rend());
  for (std::size_t i = 0; i < subtree.size(); ++i) {
    for (Entity child : children(subtree[i])) subtree.push_back(child);
  }
  for (Entity x : subtree) despawn(x);
}

void World::set_parent(Entity child, Entity parent) {
  if (!is_alive(child) || !is_alive(parent)) return;
  for (Entity up = parent; !up.is_null(); up = this->parent(up)) {
    if (up == child) {
      detail::ecs_fatal("set_parent would make an entity its own ancestor");
    }
  }
  if (const Parent* old = get<Parent>(child)) {
    if (old->entity == parent) return;
    detach_child(old->entity, child);
  }
  Children* list = get<Children>(parent);
  if (list == nullptr) {
    put(parent, Children{});
    list = get<Children>(parent);
  }
  if (list != nullptr) list->entities.push_back(child);
  put(child, Parent{parent});
}

void World::remove_parent(Entity child) {
  const Parent* p = get<Parent>(child);
  if (p == nullptr) return;
  detach_child(p->entity, child);
  if (is_alive(child) && parents_->contains(child.index)) erase_component(*parents_, child);
}

void World::detach_child(Entity parent, Entity child) {
  Children* list = get<Children>(parent);
  if (list == nullptr) return;
  std::vector<Entity>& entities = list->entities;
  const auto at = std::find(entities.rbegin(), entities.rend(), child);
  if (at != entities.rend()) entities.erase(std::next(at).base());
  if (list->entities.empty()) erase_component(*children_, parent);
}

Entity World::parent(Entity e) const {
  const Parent* p = get<Parent>(e);
  return p != nullptr ? p->entity : kNullEntity;
}

std::span<const Entity> World::children(Entity e) const {
  const Children* c = get<Children>(e);
  if (c == nullptr) return {};
  return c->entities;
}

void World::notify(const Observers& observers, Entity e) {
  // Index loop and a held reference: an observer may add observers or despawn the entity.
  for (std::size_t i = 0; i < observers.size(); ++i) {
    const std::shared_ptr<const Observer> observer = observers[i];
    (*observer)(*this, e);
    if (!is_alive(e)) return;
  }
}

void World::erase_component(detail::StorageBase& storage, Entity e) {
  if (!storage.on_remove.empty()) {
    notify(storage.on_remove, e);
    if (!is_alive(e) || !storage.contains(e.index)) return;
  }
  storage.erase(e.index);
}

std::unique_ptr<detail::Box>& World::resource_slot(std::uint32_t type) {
  if (type >= resources_.size()) resources_.resize(std::size_t{type} + 1);
  return resources_[type];
}

void World::apply_commands() {
  // Commands recorded while applying (by observers or by commands themselves) land in the
  // fresh queue and are applied by this loop, after the batch that recorded them.
  if (applying_commands_) return;
  applying_commands_ = true;
  while (!queue_.empty()) {
    swap(queue_, applying_);
    applying_.apply(*this);
  }
  applying_commands_ = false;
}

void World::update_events() {
  for (std::size_t i = 0; i < event_updaters_.size(); ++i) event_updaters_[i].update(*this);
}

}  // namespace engine
