#pragma once
// The world holds everything the game's systems share: entities with their components,
// resources by type, the parent/children hierarchy, deferred commands, events, observers and
// each system's local state. It is used from one thread.
//
// Rules of use: a component or resource type is any movable type; writes to an entity that is
// no longer alive are skipped silently; a missing resource asked for by resource<R>() is a
// programming error and stops the program with its type name.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/ecs/command_queue.hpp"
#include "engine/ecs/entity.hpp"
#include "engine/ecs/events.hpp"
#include "engine/ecs/hierarchy.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/storage.hpp"
#include "engine/ecs/type_info.hpp"

namespace engine {

// Records changes to the world to be made later, in recording order: between two systems when
// the app runs them, or at world.apply_commands(). A cheap handle; copy it freely.
class Commands {
 public:
  explicit Commands(World& world) : world_(&world) {}

  // The entity exists at once, so it can be kept, parented and named by later commands in the
  // same frame; its components arrive when the commands are applied.
  template <class... Cs>
  Entity spawn(Cs&&... components);
  template <class... Cs>
  void insert(Entity e, Cs&&... components);
  template <class... Cs>
  void remove(Entity e);
  void despawn(Entity e);
  void despawn_recursive(Entity e);
  void despawn_descendants(Entity e);
  void set_parent(Entity child, Entity parent);
  void remove_parent(Entity child);
  template <class R>
  void insert_resource(R value);
  template <class R>
  void init_resource();
  template <class R>
  void remove_resource();
  // Any other deferred change: a callable taking World&.
  template <class F>
  void add(F&& command);

 private:
  World* world_;
};

// One component type's storage, looked up once and held across calls, for code that reads the
// component of many entities at random: get() then costs no type lookup. It stays valid for
// the life of its world and sees components added after it was made; a pointer it hands out is
// valid until C is next added or removed, as with World::get.
template <class C>
class ComponentView {
 public:
  // Null when the entity is not alive or has no C.
  C* get(Entity e) const;
  bool has(Entity e) const { return get(e) != nullptr; }

 private:
  friend class World;
  ComponentView(const World& world, detail::Storage<C>& storage)
      : world_(&world), storage_(&storage) {}
  const World* world_;
  detail::Storage<C>* storage_;
};

namespace detail {

struct Box {
  virtual ~Box() = default;
};
template <class T>
struct BoxOf final : Box {
  template <class... Args>
  explicit BoxOf(Args&&... args) : value(std::forward<Args>(args)...) {}
  T value;
};

}  // namespace detail

class World {
 public:
  World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  // --- Entities

  template <class... Cs>
  Entity spawn(Cs&&... components);
  // Removes the entity and its components, detaches it from its parent and makes its children
  // roots. False when it was not alive.
  bool despawn(Entity e);
  // Removes the entity and all its descendants.
  void despawn_recursive(Entity e);
  // Removes all descendants and keeps the entity itself, e.g. to rebuild a node tree.
  void despawn_descendants(Entity e);
  bool is_alive(Entity e) const {
    return e.index < slots_.size() && slots_[e.index].alive &&
           slots_[e.index].generation == e.generation;
  }
  std::size_t entity_count() const { return alive_; }

  // --- Components

  // Adds the components, replacing those of the same type. False, with nothing written, when
  // the entity is not alive. Inserting a Parent is set_parent.
  template <class... Cs>
  bool insert(Entity e, Cs&&... components);
  // Removing Parent is remove_parent. Absent components are skipped.
  template <class... Cs>
  void remove(Entity e);
  // Null when the entity is not alive or has no C. Valid until C is next added or removed.
  template <class C>
  C* get(Entity e);
  template <class C>
  const C* get(Entity e) const;
  template <class C>
  bool has(Entity e) const {
    return get<C>(e) != nullptr;
  }
  // See query.hpp for the terms.
  template <class... Ts>
  Query<Ts...> query();
  // The storage of C held for repeated get() (creating it when no C exists yet).
  template <class C>
  ComponentView<C> component_view() {
    static_assert(!std::is_const_v<C>);
    return ComponentView<C>(*this, storage<C>());
  }

  // --- Resources

  // Stores the value, replacing any resource of the type (in place when it can be assigned).
  template <class R>
  R& insert_resource(R value);
  template <class R, class... Args>
  R& emplace_resource(Args&&... args);
  // Stores the type's default only when there is no resource of the type yet.
  template <class R>
  R& init_resource();
  template <class R>
  R& resource();
  template <class R>
  const R& resource() const;
  template <class R>
  R* try_resource();
  template <class R>
  const R* try_resource() const;
  template <class R>
  bool has_resource() const {
    return try_resource<R>() != nullptr;
  }
  template <class R>
  void remove_resource();

  // --- Hierarchy

  // Appends the child to the parent's children, leaving its former parent. Skipped when either
  // is not alive; making an entity its own ancestor stops the program.
  void set_parent(Entity child, Entity parent);
  void remove_parent(Entity child);
  // Null when there is none.
  Entity parent(Entity e) const;
  std::span<const Entity> children(Entity e) const;

  // --- Deferred commands

  Commands commands() { return Commands(*this); }
  // Applies everything recorded, including what the applied commands record themselves.
  void apply_commands();

  // --- Events

  // Registers the event type: creates Events<E> and has update_events() age it.
  template <class E>
  Events<E>& add_event();
  template <class E>
  void send_event(E event);
  // The events of type E that the running system (or code outside any system) has not read.
  template <class E>
  EventView<E> read_events();
  // Called once per frame by the app.
  void update_events();

  // --- Observers: called right after a C is added to an entity (not when it is replaced), and
  // right before one is removed, also by despawn.

  template <class C>
  void on_add(Observer observer);
  template <class C>
  void on_remove(Observer observer);

  // --- Per-system local state: one default-constructed T per system and type, kept for the
  // life of the world. Outside systems the "system" is 0.

  template <class T>
  T& local();
  void set_running_system(std::uint32_t id) { running_system_ = id; }
  std::uint32_t running_system() const { return running_system_; }

 private:
  friend class Commands;
  using Observers = std::vector<std::shared_ptr<const Observer>>;

  template <class C>
  detail::Storage<C>& storage();
  template <class C>
  detail::Storage<C>* find_storage() const;
  template <class T>
  detail::StorageBase* term_storage();
  template <class C>
  void insert_one(Entity e, C&& component);
  template <class C>
  void remove_one(Entity e);
  template <class C>
  void put(Entity e, C&& component);
  std::unique_ptr<detail::Box>& resource_slot(std::uint32_t type);
  template <class E>
  Events<E>& events();

  Entity allocate_entity();
  void notify(const Observers& observers, Entity e);
  void erase_component(detail::StorageBase& storage, Entity e);
  void detach_child(Entity parent, Entity child);

  struct EventUpdater {
    std::uint32_t type;
    void (*update)(World&);
  };
  struct Local {
    std::uint32_t type;
    std::unique_ptr<detail::Box> box;
  };

  std::vector<detail::EntitySlot> slots_;
  std::vector<std::uint32_t> free_;
  std::size_t alive_ = 0;
  std::vector<std::unique_ptr<detail::StorageBase>> storages_;  // by type index
  std::vector<detail::StorageBase*> storage_list_;              // in creation order
  detail::Storage<Parent>* parents_;                            // the hierarchy's two storages
  detail::Storage<Children>* children_;
  std::size_t remove_observers_ = 0;
  std::vector<std::unique_ptr<detail::Box>> resources_;  // by type index
  std::vector<EventUpdater> event_updaters_;
  detail::CommandQueue queue_;
  detail::CommandQueue applying_;
  bool applying_commands_ = false;
  std::uint32_t running_system_ = 0;
  std::vector<std::vector<Local>> locals_;  // by system
};

// --- ComponentView

template <class C>
C* ComponentView<C>::get(Entity e) const {
  return world_->is_alive(e) ? storage_->find(e.index) : nullptr;
}

// --- World templates

template <class... Cs>
Entity World::spawn(Cs&&... components) {
  const Entity e = allocate_entity();
  (insert_one(e, std::forward<Cs>(components)), ...);
  return e;
}

template <class... Cs>
bool World::insert(Entity e, Cs&&... components) {
  if (!is_alive(e)) return false;
  (insert_one(e, std::forward<Cs>(components)), ...);
  return true;
}

template <class... Cs>
void World::remove(Entity e) {
  (remove_one<Cs>(e), ...);
}

template <class C>
C* World::get(Entity e) {
  static_assert(!std::is_const_v<C>);
  if (!is_alive(e)) return nullptr;
  detail::Storage<C>* s = find_storage<C>();
  return s != nullptr ? s->find(e.index) : nullptr;
}

template <class C>
const C* World::get(Entity e) const {
  static_assert(!std::is_const_v<C>);
  if (!is_alive(e)) return nullptr;
  detail::Storage<C>* s = find_storage<C>();
  return s != nullptr ? s->find(e.index) : nullptr;
}

template <class... Ts>
Query<Ts...> World::query() {
  return Query<Ts...>({term_storage<Ts>()...}, &slots_);
}

template <class R>
R& World::insert_resource(R value) {
  return emplace_resource<R>(std::move(value));
}

template <class R, class... Args>
R& World::emplace_resource(Args&&... args) {
  std::unique_ptr<detail::Box>& slot = resource_slot(detail::type_index<R>());
  if constexpr (std::is_move_assignable_v<R>) {
    if (slot != nullptr) {
      R& value = static_cast<detail::BoxOf<R>&>(*slot).value;
      value = R(std::forward<Args>(args)...);
      return value;
    }
  }
  slot = std::make_unique<detail::BoxOf<R>>(std::forward<Args>(args)...);
  return static_cast<detail::BoxOf<R>&>(*slot).value;
}

template <class R>
R& World::init_resource() {
  if (R* existing = try_resource<R>()) return *existing;
  return emplace_resource<R>();
}

template <class R>
R& World::resource() {
  if (R* r = try_resource<R>()) return *r;
  detail::ecs_fatal("resource " + std::string(detail::type_name<R>()) + " is missing");
}

template <class R>
const R& World::resource() const {
  if (const R* r = try_resource<R>()) return *r;
  detail::ecs_fatal("resource " + std::string(detail::type_name<R>()) + " is missing");
}

template <class R>
R* World::try_resource() {
  const std::uint32_t type = detail::type_index<R>();
  if (type >= resources_.size() || resources_[type] == nullptr) return nullptr;
  return &static_cast<detail::BoxOf<R>&>(*resources_[type]).value;
}

template <class R>
const R* World::try_resource() const {
  return const_cast<World*>(this)->try_resource<R>();
}

template <class R>
void World::remove_resource() {
  const std::uint32_t type = detail::type_index<R>();
  if (type < resources_.size()) resources_[type].reset();
}

template <class E>
Events<E>& World::add_event() {
  const std::uint32_t type = detail::type_index<E>();
  bool known = false;
  for (const EventUpdater& u : event_updaters_) known = known || u.type == type;
  if (!known) {
    event_updaters_.push_back({type, [](World& world) {
                                 if (Events<E>* events = world.try_resource<Events<E>>()) {
                                   events->update();
                                 }
                               }});
  }
  return init_resource<Events<E>>();
}

template <class E>
Events<E>& World::events() {
  if (Events<E>* events = try_resource<Events<E>>()) return *events;
  detail::ecs_fatal("event " + std::string(detail::type_name<E>()) +
                    " was never registered with add_event");
}

template <class E>
void World::send_event(E event) {
  events<E>().send(std::move(event));
}

template <class E>
EventView<E> World::read_events() {
  return events<E>().read(local<EventCursor<E>>());
}

template <class C>
void World::on_add(Observer observer) {
  storage<C>().on_add.push_back(std::make_shared<const Observer>(std::move(observer)));
}

template <class C>
void World::on_remove(Observer observer) {
  storage<C>().on_remove.push_back(std::make_shared<const Observer>(std::move(observer)));
  ++remove_observers_;
}

template <class T>
T& World::local() {
  if (running_system_ >= locals_.size()) locals_.resize(std::size_t{running_system_} + 1);
  std::vector<Local>& list = locals_[running_system_];
  const std::uint32_t type = detail::type_index<T>();
  for (Local& l : list) {
    if (l.type == type) return static_cast<detail::BoxOf<T>&>(*l.box).value;
  }
  list.push_back({type, std::make_unique<detail::BoxOf<T>>()});
  return static_cast<detail::BoxOf<T>&>(*list.back().box).value;
}

template <class C>
detail::Storage<C>& World::storage() {
  const std::uint32_t type = detail::type_index<C>();
  if (type >= storages_.size()) storages_.resize(std::size_t{type} + 1);
  std::unique_ptr<detail::StorageBase>& slot = storages_[type];
  if (slot == nullptr) {
    slot = std::make_unique<detail::Storage<C>>();
    storage_list_.push_back(slot.get());
  }
  return static_cast<detail::Storage<C>&>(*slot);
}

template <class C>
detail::Storage<C>* World::find_storage() const {
  const std::uint32_t type = detail::type_index<C>();
  if (type >= storages_.size()) return nullptr;
  return static_cast<detail::Storage<C>*>(storages_[type].get());
}

template <class T>
detail::StorageBase* World::term_storage() {
  using C = typename detail::Term<T>::Component;
  if constexpr (std::is_void_v<C>) {
    return nullptr;
  } else {
    return &storage<C>();
  }
}

template <class C>
void World::insert_one(Entity e, C&& component) {
  using T = std::remove_cvref_t<C>;
  static_assert(!std::is_same_v<T, Children>, "children are attached with set_parent");
  static_assert(!std::is_same_v<T, Entity>, "an entity is not a component");
  if (!is_alive(e)) return;  // an observer of an earlier component may have despawned it
  if constexpr (std::is_same_v<T, Parent>) {
    set_parent(e, component.entity);
  } else {
    put(e, std::forward<C>(component));
  }
}

template <class C>
void World::put(Entity e, C&& component) {
  using T = std::remove_cvref_t<C>;
  detail::Storage<T>& s = storage<T>();
  if (s.put(e, std::forward<C>(component)) && !s.on_add.empty()) notify(s.on_add, e);
}

template <class C>
void World::remove_one(Entity e) {
  static_assert(!std::is_same_v<C, Children>, "children are detached with remove_parent");
  if (!is_alive(e)) return;
  if constexpr (std::is_same_v<C, Parent>) {
    remove_parent(e);
  } else if (detail::Storage<C>* s = find_storage<C>(); s != nullptr && s->contains(e.index)) {
    erase_component(*s, e);
  }
}

// --- Commands templates

template <class... Cs>
Entity Commands::spawn(Cs&&... components) {
  const Entity e = world_->spawn();
  if constexpr (sizeof...(Cs) > 0) insert(e, std::forward<Cs>(components)...);
  return e;
}

template <class... Cs>
void Commands::insert(Entity e, Cs&&... components) {
  world_->queue_.push([e, ... cs = std::forward<Cs>(components)](World& world) mutable {
    world.insert(e, std::move(cs)...);
  });
}

template <class... Cs>
void Commands::remove(Entity e) {
  world_->queue_.push([e](World& world) { world.remove<Cs...>(e); });
}

inline void Commands::despawn(Entity e) {
  world_->queue_.push([e](World& world) { world.despawn(e); });
}

inline void Commands::despawn_recursive(Entity e) {
  world_->queue_.push([e](World& world) { world.despawn_recursive(e); });
}

inline void Commands::despawn_descendants(Entity e) {
  world_->queue_.push([e](World& world) { world.despawn_descendants(e); });
}

inline void Commands::set_parent(Entity child, Entity parent) {
  world_->queue_.push([child, parent](World& world) { world.set_parent(child, parent); });
}

inline void Commands::remove_parent(Entity child) {
  world_->queue_.push([child](World& world) { world.remove_parent(child); });
}

template <class R>
void Commands::insert_resource(R value) {
  world_->queue_.push([value = std::move(value)](World& world) mutable {
    world.insert_resource(std::move(value));
  });
}

template <class R>
void Commands::init_resource() {
  world_->queue_.push([](World& world) { world.init_resource<R>(); });
}

template <class R>
void Commands::remove_resource() {
  world_->queue_.push([](World& world) { world.remove_resource<R>(); });
}

template <class F>
void Commands::add(F&& command) {
  world_->queue_.push(std::forward<F>(command));
}

}  // namespace engine
