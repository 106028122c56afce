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

 public:
  using Item = typename detail::Unwrap<Joined>::type;
  static_assert(std::tuple_size_v<Joined> > 0, "a query must yield something");

  // Built by World::query: one storage per term (null for Entity), and the world's slots for
  // queries without a required term.
  Query(std::array<detail::StorageBase*, kTerms> storages,
        const std::vector<detail::EntitySlot>* slots)
      : storages_(storages), slots_(slots) {
    for (detail::StorageBase* s : storages_) {
      if (s != nullptr) s->lock();
    }
    pick_driver(std::index_sequence_for<Ts...>{});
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

    Item operator*() const { return query_->item(entity_, slots_); }
    Iterator& operator++() {
      ++pos_;
      settle();
      return *this;
    }
    bool operator==(std::default_sentinel_t) const { return pos_ >= query_->limit(); }

   private:
    friend class Query;
    Iterator(const Query* query) : query_(query) { settle(); }
    void settle() {
      const std::uint32_t limit = query_->limit();
      while (pos_ < limit && !query_->match(pos_, entity_, slots_)) ++pos_;
    }

    const Query* query_;
    std::uint32_t pos_ = 0;
    Entity entity_;
    Slots slots_{};
  };

  Iterator begin() const { return Iterator(this); }
  std::default_sentinel_t end() const { return {}; }

  // Calls f with each item; a little faster than the range loop in hot paths.
  template <class F>
  void each(F&& f) const {
    Entity entity;
    Slots slots{};
    const std::uint32_t limit = this->limit();
    for (std::uint32_t pos = 0; pos < limit; ++pos) {
      if (match(pos, entity, slots)) f(item(entity, slots));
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
    Slots slots{};
    return entity_matches(e, slots);
  }

 private:
  template <std::size_t... I>
  void pick_driver(std::index_sequence<I...>) {
    auto consider = [this](detail::Role role, detail::StorageBase* s) {
      if (role != detail::Role::Fetch && role != detail::Role::With) return;
      if (driver_ == nullptr || s->size() < driver_->size()) driver_ = s;
    };
    (consider(TermAt<I>::role, storages_[I]), ...);
  }

  std::uint32_t limit() const {
    return driver_ != nullptr ? driver_->size() : static_cast<std::uint32_t>(slots_->size());
  }

  // Finds the entity at walk position `pos` and whether it matches, filling its slots.
  bool match(std::uint32_t pos, Entity& entity, Slots& slots) const {
    if (driver_ != nullptr) {
      entity = driver_->entities()[pos];
    } else {
      const detail::EntitySlot& slot = (*slots_)[pos];
      if (!slot.alive) return false;
      entity = Entity{pos, slot.generation};
    }
    return match_terms(entity.index, pos, slots, std::index_sequence_for<Ts...>{});
  }

  bool entity_matches(Entity e, Slots& slots) const {
    if (e.index >= slots_->size()) return false;
    const detail::EntitySlot& slot = (*slots_)[e.index];
    if (!slot.alive || slot.generation != e.generation) return false;
    const std::uint32_t pos = driver_ != nullptr ? driver_->slot_of(e.index) : e.index;
    if (pos == detail::kAbsent) return false;
    return match_terms(e.index, pos, slots, std::index_sequence_for<Ts...>{});
  }

  template <std::size_t... I>
  bool match_terms(std::uint32_t index, std::uint32_t pos, Slots& slots,
                   std::index_sequence<I...>) const {
    return (match_term<I>(index, pos, slots) && ...);
  }

  template <std::size_t I>
  bool match_term(std::uint32_t index, std::uint32_t pos, Slots& slots) const {
    using detail::Role;
    constexpr Role role = TermAt<I>::role;
    if constexpr (role == Role::Fetch || role == Role::With) {
      if (storages_[I] == driver_) {
        slots[I] = pos;
        return true;
      }
      slots[I] = storages_[I]->slot_of(index);
      return slots[I] != detail::kAbsent;
    } else if constexpr (role == Role::Optional) {
      slots[I] = storages_[I]->slot_of(index);
      return true;
    } else if constexpr (role == Role::Without) {
      return !storages_[I]->contains(index);
    } else {
      return true;
    }
  }

  Item item(Entity entity, const Slots& slots) const {
    return detail::Unwrap<Joined>::get(join(entity, slots, std::index_sequence_for<Ts...>{}));
  }

  template <std::size_t... I>
  Joined join(Entity entity, const Slots& slots, std::index_sequence<I...>) const {
    return std::tuple_cat(out<I>(entity, slots)...);
  }

  template <std::size_t I>
  typename TermAt<I>::Out out(Entity entity, const Slots& slots) const {
    using detail::Role;
    using Term = TermAt<I>;
    if constexpr (Term::role == Role::Fetch) {
      return typename Term::Out(storage<I>().at(slots[I]));
    } else if constexpr (Term::role == Role::Optional) {
      if (slots[I] == detail::kAbsent) return typename Term::Out(nullptr);
      return typename Term::Out(&storage<I>().at(slots[I]));
    } else if constexpr (Term::role == Role::Id) {
      return typename Term::Out(entity);
    } else {
      return {};
    }
  }

  template <std::size_t I>
  detail::Storage<typename TermAt<I>::Component>& storage() const {
    return static_cast<detail::Storage<typename TermAt<I>::Component>&>(*storages_[I]);
  }

  std::array<detail::StorageBase*, kTerms> storages_;
  const std::vector<detail::EntitySlot>* slots_;
  detail::StorageBase* driver_ = nullptr;
};

}  // namespace engine
