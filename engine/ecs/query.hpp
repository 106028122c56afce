#pragma once
// Queries: world.query<Ts...>() walks every entity that matches all terms. A term is
//   T          the entity must have T; yields T& (const T yields const T&)
//   Entity     yields the entity itself
//   Opt<T>     yields T*, null when the entity has no T
//   With<T>    the entity must have T; yields nothing
//   Without<T> the entity must not have T; yields nothing
// One yielded value comes as itself, several as a tuple for structured bindings:
//   for (auto [e, pos, vel] : world.query<Entity, Pos, const Vel, Without<Frozen>>()) ...
// The walk follows the packed order of the smallest storage among the required terms (all
// entities in index order when no term is required), so a run of the same operations gives
// the same order every time, and the order changes only where entities gain or lose those
// components. While a query lives, its components may be read and written but not added to
// or removed from entities: that goes through world.commands().
#include <array>
#include <cstdint>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/ecs/entity.hpp"
#include "engine/ecs/storage.hpp"

namespace engine {

template <class T>
struct Opt {};
template <class T>
struct With {};
template <class T>
struct Without {};

namespace detail {

struct EntitySlot {
  std::uint32_t generation = 0;
  bool alive = false;
};

enum class Role { Fetch, Optional, With, Without, Id };

template <class T>
struct Term {
  static_assert(!std::is_reference_v<T>, "query terms are plain types");
  static constexpr Role role = Role::Fetch;
  using Component = std::remove_const_t<T>;
  using Out = std::tuple<T&>;
};
template <>
struct Term<Entity> {
  static constexpr Role role = Role::Id;
  using Component = void;
  using Out = std::tuple<Entity>;
};
template <class T>
struct Term<Opt<T>> {
  static constexpr Role role = Role::Optional;
  using Component = std::remove_const_t<T>;
  using Out = std::tuple<T*>;
};
template <class T>
struct Term<With<T>> {
  static constexpr Role role = Role::With;
  using Component = std::remove_const_t<T>;
  using Out = std::tuple<>;
};
template <class T>
struct Term<Without<T>> {
  static constexpr Role role = Role::Without;
  using Component = std::remove_const_t<T>;
  using Out = std::tuple<>;
};

template <class Tuple>
struct Unwrap {
  using type = Tuple;
  static Tuple get(Tuple&& t) { return std::move(t); }
};
template <class One>
struct Unwrap<std::tuple<One>> {
  using type = One;
  static One get(std::tuple<One>&& t) { return std::get<0>(std::move(t)); }
};

}  // namespace detail

template <class... Ts>
class Query {
  static constexpr std::size_t kTerms = sizeof...(Ts);
  template <std::size_t I>
  using TermAt = detail::Term<std::tuple_element_t<I, std::tuple<Ts...>>>;
  using Joined = decltype(std::tuple_cat(std::declval<typename detail::Term<Ts>::Out>()...));
  using Slots = std::array<std::uint32_t, kTerms>;

  // Raw views of the storages taken when the query is made. They stay valid while it lives,
  // since its storages are locked against additions and removals; keeping them in plain
  // locals lets the compiler hold the walk in registers.
  struct Cursor {
    // The driving storage's entities; without one, all entities, as many as there are when
    // the walk begins (entities spawned during the walk are not visited).
    bool driven = false;
    const Entity* dense = nullptr;
    std::uint32_t limit = 0;
    std::array<const std::uint32_t*, kTerms> sparse{};
    std::array<std::uint32_t, kTerms> sparse_size{};
    std::array<void*, kTerms> data{};
    std::array<bool, kTerms> drives{};
    const std::vector<detail::EntitySlot>* slots = nullptr;

    std::uint32_t end() const { return driven ? limit : static_cast<std::uint32_t>(slots->size()); }
  };

 public:
  using Item = typename detail::Unwrap<Joined>::type;
  static_assert(std::tuple_size_v<Joined> > 0, "a query must yield something");

  // Built by World::query: one storage per term (null for Entity), and the world's slots for
  // queries without a required term.
  Query(std::array<detail::StorageBase*, kTerms> storages,
        const std::vector<detail::EntitySlot>* slots)
      : storages_(storages) {
    detail::StorageBase* driver = nullptr;
    for (std::size_t i = 0; i < kTerms; ++i) {
      detail::StorageBase* s = storages_[i];
      if (s == nullptr) continue;
      s->lock();
      cursor_.sparse[i] = s->sparse_data();
      cursor_.sparse_size[i] = s->sparse_size();
      cursor_.data[i] = s->raw_data();
      if (kRequired[i] && (driver == nullptr || s->size() < driver->size())) driver = s;
    }
    cursor_.slots = slots;
    if (driver != nullptr) {
      cursor_.driven = true;
      cursor_.dense = driver->entities();
      cursor_.limit = driver->size();
      for (std::size_t i = 0; i < kTerms; ++i) cursor_.drives[i] = storages_[i] == driver;
    }
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  ~Query() {
    for (detail::StorageBase* s : storages_) {
      if (s != nullptr) s->unlock();
    }
  }

  class Iterator {
   public:
    using value_type = Item;
    using difference_type = std::ptrdiff_t;

    Item operator*() const { return item(*cursor_, entity_, slots_); }
    Iterator& operator++() {
      ++pos_;
      settle();
      return *this;
    }
    bool operator==(std::default_sentinel_t) const { return pos_ == limit_; }

   private:
    friend class Query;
    explicit Iterator(const Cursor& cursor) : cursor_(&cursor), limit_(cursor.end()) { settle(); }
    void settle() {
      while (pos_ != limit_ && !match(*cursor_, pos_, entity_, slots_)) ++pos_;
    }

    const Cursor* cursor_;
    std::uint32_t limit_;
    std::uint32_t pos_ = 0;
    Entity entity_;
    Slots slots_{};
  };

  Iterator begin() const { return Iterator(cursor_); }
  std::default_sentinel_t end() const { return {}; }

  // Calls f with each item: the tightest loop, for hot paths over many entities.
  template <class F>
  void each(F&& f) const {
    const Cursor cursor = cursor_;
    Entity entity;
    Slots slots{};
    const std::uint32_t limit = cursor.end();
    for (std::uint32_t pos = 0; pos != limit; ++pos) {
      if (match(cursor, pos, entity, slots)) f(item(cursor, entity, slots));
    }
  }

  std::size_t count() const {
    std::size_t n = 0;
    for (auto it = begin(); it != end(); ++it) ++n;
    return n;
  }
  bool empty() const { return begin() == end(); }

  // Whether this entity is one the query walks over.
  bool contains(Entity e) const {
    const std::vector<detail::EntitySlot>& all = *cursor_.slots;
    if (e.index >= all.size() || !all[e.index].alive || all[e.index].generation != e.generation) {
      return false;
    }
    Cursor cursor = cursor_;
    cursor.drives = {};  // look every term up by index
    Slots slots{};
    return match_terms(cursor, e.index, 0, slots, std::index_sequence_for<Ts...>{});
  }

 private:
  static constexpr std::array<bool, kTerms> kRequired = {
      (detail::Term<Ts>::role == detail::Role::Fetch ||
       detail::Term<Ts>::role == detail::Role::With)...};

  // Finds the entity at walk position `pos` and whether it matches, filling its slots.
  static bool match(const Cursor& cursor, std::uint32_t pos, Entity& entity, Slots& slots) {
    if (cursor.driven) {
      entity = cursor.dense[pos];
    } else {
      const detail::EntitySlot& slot = (*cursor.slots)[pos];
      if (!slot.alive) return false;
      entity = Entity{pos, slot.generation};
    }
    return match_terms(cursor, entity.index, pos, slots, std::index_sequence_for<Ts...>{});
  }

  template <std::size_t... I>
  static bool match_terms(const Cursor& cursor, std::uint32_t index, std::uint32_t pos,
                          Slots& slots, std::index_sequence<I...>) {
    return (match_term<I>(cursor, index, pos, slots) && ...);
  }

  static std::uint32_t lookup(const Cursor& cursor, std::size_t i, std::uint32_t index) {
    return index < cursor.sparse_size[i] ? cursor.sparse[i][index] : detail::kAbsent;
  }

  template <std::size_t I>
  static bool match_term(const Cursor& cursor, std::uint32_t index, std::uint32_t pos,
                         Slots& slots) {
    using detail::Role;
    constexpr Role role = TermAt<I>::role;
    if constexpr (role == Role::Fetch || role == Role::With) {
      slots[I] = cursor.drives[I] ? pos : lookup(cursor, I, index);
      return slots[I] != detail::kAbsent;
    } else if constexpr (role == Role::Optional) {
      slots[I] = lookup(cursor, I, index);
      return true;
    } else if constexpr (role == Role::Without) {
      return lookup(cursor, I, index) == detail::kAbsent;
    } else {
      return true;
    }
  }

  static Item item(const Cursor& cursor, Entity entity, const Slots& slots) {
    return detail::Unwrap<Joined>::get(
        join(cursor, entity, slots, std::index_sequence_for<Ts...>{}));
  }

  template <std::size_t... I>
  static Joined join(const Cursor& cursor, Entity entity, const Slots& slots,
                     std::index_sequence<I...>) {
    return std::tuple_cat(out<I>(cursor, entity, slots)...);
  }

  template <std::size_t I>
  static typename TermAt<I>::Out out(const Cursor& cursor, Entity entity, const Slots& slots) {
    using detail::Role;
    using Term = TermAt<I>;
    using Component = typename Term::Component;
    if constexpr (Term::role == Role::Fetch) {
      return typename Term::Out(static_cast<Component*>(cursor.data[I])[slots[I]]);
    } else if constexpr (Term::role == Role::Optional) {
      if (slots[I] == detail::kAbsent) return typename Term::Out(nullptr);
      return typename Term::Out(&static_cast<Component*>(cursor.data[I])[slots[I]]);
    } else if constexpr (Term::role == Role::Id) {
      return typename Term::Out(entity);
    } else {
      return {};
    }
  }

  std::array<detail::StorageBase*, kTerms> storages_;
  Cursor cursor_;
};

}  // namespace engine
