/*
 * Exercises World directly, without an App: entity handles, component storage, queries, resources,
 * hierarchy, commands, events, observers and per-system locals. Direct calls take effect at once,
 * whereas work recorded through commands() waits for apply_commands(). With no App to do it, the
 * tests call update_events() themselves to age events, and set_running_system() to choose whose
 * read position or local value is used. Most query tests start from the fixed population built by
 * Fixture.
 */
#include "engine/ecs/world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using engine::Entity;
using engine::Opt;
using engine::With;
using engine::Without;
using engine::World;

namespace {

struct Pos {
  float x = 0.0f;
};
struct Vel {
  float v = 0.0f;
};
struct Tag {};
struct Name {
  std::string text;
};

// The query must have Entity as its first term. With Entity as the sole value term an item is the
// handle itself, otherwise it is a tuple; the branch is chosen at compile time because std::get
// would not compile on a bare handle.
template <class Q>
std::vector<Entity> entities_of(Q&& query) {
  std::vector<Entity> out;
  for (auto item : query) {
    if constexpr (std::is_same_v<decltype(item), Entity>) {
      out.push_back(item);
    } else {
      out.push_back(std::get<0>(item));
    }
  }
  return out;
}

TEST(Entities, GenerationsKeepStaleHandlesDeadAndTheirWritesAreSkipped) {
  World world;
  const Entity first = world.spawn(Pos{1.0f});
  ASSERT_TRUE(world.despawn(first));
  const Entity reused = world.spawn(Pos{2.0f});
  // The freed slot is handed out again at once, so the generation alone separates the old handle
  // from the new one.
  EXPECT_EQ(reused.index, first.index);
  EXPECT_NE(reused.generation, first.generation);
  EXPECT_FALSE(world.is_alive(first));
  EXPECT_TRUE(world.is_alive(reused));
  EXPECT_FALSE(world.is_alive(engine::kNullEntity));

  // Every write through the stale handle is skipped; the new owner of the slot is untouched.
  EXPECT_FALSE(world.insert(first, Pos{9.0f}, Vel{9.0f}));
  world.remove<Pos>(first);
  EXPECT_FALSE(world.despawn(first));
  world.despawn_recursive(first);
  // The stale handle is tried on both sides of the link, as child and then as parent; reused must
  // stay without a parent.
  world.set_parent(first, reused);
  world.set_parent(reused, first);
  EXPECT_EQ(world.get<Pos>(first), nullptr);
  ASSERT_NE(world.get<Pos>(reused), nullptr);
  EXPECT_EQ(world.get<Pos>(reused)->x, 2.0f);
  EXPECT_FALSE(world.has<Vel>(reused));
  EXPECT_EQ(world.parent(reused), engine::kNullEntity);
  EXPECT_EQ(world.entity_count(), 1u);
}

TEST(Components, InsertReplacesAndRemoveTakesOnlyWhatIsNamed) {
  World world;
  const Entity e = world.spawn(Pos{1.0f}, Name{"Kreuzer"});
  // One insert can mix both cases: Pos exists and is overwritten, Vel is new and is added, and
  // Name is left as it was.
  world.insert(e, Pos{5.0f}, Vel{2.0f});
  EXPECT_EQ(world.get<Pos>(e)->x, 5.0f);
  EXPECT_EQ(world.get<Name>(e)->text, "Kreuzer");
  world.remove<Pos, Tag>(e);  // Tag is absent: skipped
  EXPECT_FALSE(world.has<Pos>(e));
  EXPECT_TRUE(world.has<Vel>(e));
  EXPECT_EQ(world.get<Name>(e)->text, "Kreuzer");
}

// Entities 0..7: Pos on all, Vel on even, Tag on multiples of 3, Name on 5 only.
struct Fixture {
  World world;
  // The position in this list is the entity's number from 0 to 7, which the tests use in their
  // expectations.
  std::vector<Entity> e;
  Fixture() {
    for (int i = 0; i < 8; ++i) {
      const Entity x = world.spawn(Pos{static_cast<float>(i)});
      if (i % 2 == 0) world.insert(x, Vel{static_cast<float>(i)});
      if (i % 3 == 0) world.insert(x, Tag{});
      if (i == 5) world.insert(x, Name{"fünf"});
      e.push_back(x);
    }
  }
  // Turns handles back into those numbers and sorts them, so the selection tests do not depend on
  // iteration order. A handle that is not in e would show up as 8, the size of the list.
  std::vector<int> ids(const std::vector<Entity>& list) const {
    std::vector<int> out;
    for (Entity x : list)
      out.push_back(static_cast<int>(std::find(e.begin(), e.end(), x) - e.begin()));
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST(Queries, TermsAndFiltersSelectTheRightEntities) {
  Fixture f;
  auto& w = f.world;
  EXPECT_EQ(f.ids(entities_of(w.query<Entity, Pos>())), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(f.ids(entities_of(w.query<Entity, Pos, Vel>())), (std::vector<int>{0, 2, 4, 6}));
  // Vel is on 0, 2, 4, 6 and Tag on 0, 3, 6, which leaves 0 and 6.
  EXPECT_EQ(f.ids(entities_of(w.query<Entity, Vel, With<Tag>>())), (std::vector<int>{0, 6}));
  EXPECT_EQ(f.ids(entities_of(w.query<Entity, Pos, Without<Vel>, Without<Tag>>())),
            (std::vector<int>{1, 5, 7}));
  EXPECT_EQ(f.ids(entities_of(w.query<Entity, With<Name>>())), (std::vector<int>{5}));
  EXPECT_EQ(f.ids(entities_of(w.query<Entity, Without<Pos>>())), (std::vector<int>{}));
  EXPECT_EQ(f.ids(entities_of(w.query<Entity>())), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  // No entity ever holds this type. Requiring it matches nothing, and excluding it filters out
  // none of the eight.
  struct Never {};
  EXPECT_TRUE(w.query<Never>().empty());
  EXPECT_EQ((w.query<Pos, Without<Never>>().count()), 8u);
}

TEST(Queries, YieldReferencesOptionalPointersAndWriteThrough) {
  Fixture f;
  auto& w = f.world;
  int with_vel = 0;
  // The binding copies only the item; pos inside it is still a reference, so the addition below
  // reaches the stored component. Opt does not narrow the selection: entities without Vel arrive
  // with a null pointer.
  for (auto [e, pos, vel] : w.query<Entity, Pos, Opt<const Vel>>()) {
    if (vel != nullptr) {
      ++with_vel;
      EXPECT_EQ(vel->v, pos.x);
    }
    pos.x += 100.0f;
    EXPECT_TRUE(w.is_alive(e));
  }
  EXPECT_EQ(with_vel, 4);
  for (Pos& p : w.query<Pos>()) p.x -= 100.0f;  // one term yields the component itself
  float sum = 0.0f;
  // Filters such as With select entities but pass no argument to the callback. The sum of 12 also
  // proves that the loop above undid the earlier +100.
  w.query<const Pos, With<Vel>>().each([&](const Pos& p) { sum += p.x; });
  EXPECT_EQ(sum, 0.0f + 2.0f + 4.0f + 6.0f);
  EXPECT_TRUE((w.query<Pos, Vel>().contains(f.e[2])));
  EXPECT_FALSE((w.query<Pos, Vel>().contains(f.e[3])));
}

TEST(Queries, OrderIsStableAndReproducible) {
  // Removes, despawns and spawns after the initial fill, so the order is tested on storages with a
  // history and not just on freshly appended ones.
  auto build = [] {
    auto f = std::make_unique<Fixture>();
    f->world.remove<Vel>(f->e[2]);
    f->world.despawn(f->e[4]);
    f->world.insert(f->world.spawn(Pos{}), Vel{42.0f});
    return f;
  };
  auto a = build();
  auto b = build();
  const auto order_a = entities_of(a->world.query<Entity, Pos, Vel>());
  // Handles are compared here, so two worlds with the same history must agree on indices and
  // generations as well as on order.
  EXPECT_EQ(order_a, entities_of(b->world.query<Entity, Pos, Vel>()));
  EXPECT_EQ(order_a, entities_of(a->world.query<Entity, Pos, Vel>()));
  // Writing values changes nothing about the order.
  for (auto [p, v] : a->world.query<Pos, Vel>()) v.v += p.x;
  EXPECT_EQ(order_a, entities_of(a->world.query<Entity, Pos, Vel>()));
  // Of the Vel holders 0, 2, 4 and 6, entity 2 lost the component and 4 was despawned; with the
  // one spawned later that makes three.
  EXPECT_EQ(order_a.size(), 3u);
}

TEST(Queries, NestedWalksAndValueWritesDuringAWalkAreAllowed) {
  Fixture f;
  auto& w = f.world;
  int pairs = 0;
  for (auto [a, pa] : w.query<Entity, const Pos>()) {
    for (auto [b, pb] : w.query<Entity, const Pos, With<Vel>>()) pairs += a != b ? 1 : 0;
    w.insert(a, Pos{pa.x * 2.0f});  // replacing a value is no structural change
    // Recorded rather than done at once, so the Name components arrive only with apply_commands()
    // after the walk.
    w.commands().insert(a, Name{"später"});
    w.spawn(Name{"neu"});  // other storages may change freely
  }
  // Eight outer entities meet four Vel holders, 32 pairs, less the four in which an entity meets
  // itself.
  EXPECT_EQ(pairs, 8 * 4 - 4);
  EXPECT_EQ(w.get<Pos>(f.e[3])->x, 6.0f);
  w.apply_commands();
  // The entities spawned during the walk have a Name but no Pos, so they are not counted. Entity 5
  // already had a Name, which was merely replaced.
  EXPECT_EQ((w.query<Pos, Name>().count()), 8u);
}

// Removing Pos while Pos is being walked changes the storage under the iteration. The program
// stops with a message that names the component and points to commands as the way to defer the
// change.
TEST(QueriesDeathTest, StructuralChangeDuringIterationStops) {
  Fixture f;
  EXPECT_DEATH(
      {
        for (auto [e, p] : f.world.query<Entity, Pos>()) f.world.remove<Pos>(e);
      },
      "Pos.*use world.commands");
}

TEST(Resources, InsertReplacesInitKeepsTryGetAndRemove) {
  World world;
  struct Phase {
    int value = 7;
  };
  EXPECT_EQ(world.try_resource<Phase>(), nullptr);
  EXPECT_EQ(world.init_resource<Phase>().value, 7);
  world.resource<Phase>().value = 3;
  EXPECT_EQ(world.init_resource<Phase>().value, 3);  // present: left alone
  Phase& held = world.resource<Phase>();
  world.insert_resource(Phase{11});
  EXPECT_EQ(held.value, 11);  // replaced in place: references stay good
  EXPECT_TRUE(world.has_resource<Phase>());
  world.remove_resource<Phase>();
  EXPECT_FALSE(world.has_resource<Phase>());
  // Resources go through the queue as well: the insert stays invisible until the commands are
  // applied.
  world.commands().insert_resource(Phase{12});
  EXPECT_FALSE(world.has_resource<Phase>());
  world.apply_commands();
  EXPECT_EQ(world.resource<Phase>().value, 12);
}

struct Missing {};
TEST(ResourcesDeathTest, MissingResourceStopsWithItsName) {
  World world;
  EXPECT_DEATH(world.resource<Missing>(), "resource .*Missing is missing");
}

TEST(Hierarchy, ParentsChildrenReparentAndDespawn) {
  World world;
  const Entity root = world.spawn(Name{"root"});
  // Spawning with a Parent component links both sides just as set_parent does, so root lists a
  // among its children.
  const Entity a = world.spawn(engine::Parent{root});
  const Entity b = world.spawn();
  world.set_parent(b, root);
  const Entity a1 = world.spawn(engine::Parent{a});
  const Entity a2 = world.spawn(engine::Parent{a});
  const Entity a11 = world.spawn(engine::Parent{a1});
  // Children are listed in the order in which they were linked.
  EXPECT_EQ(std::vector<Entity>(world.children(root).begin(), world.children(root).end()),
            (std::vector<Entity>{a, b}));
  EXPECT_EQ(world.parent(a11), a1);

  world.set_parent(a2, b);  // moves, keeps one link on each side
  EXPECT_EQ(world.children(a).size(), 1u);
  EXPECT_EQ(world.children(b)[0], a2);

  world.despawn_recursive(a);  // a, a1, a11 go; root, b, a2 stay
  for (Entity gone : {a, a1, a11}) EXPECT_FALSE(world.is_alive(gone));
  for (Entity kept : {root, b, a2}) EXPECT_TRUE(world.is_alive(kept));
  EXPECT_EQ(std::vector<Entity>(world.children(root).begin(), world.children(root).end()),
            (std::vector<Entity>{b}));

  // b now has the children a2 and b1, and b1 gets one child of its own for the next call to
  // remove.
  const Entity b1 = world.spawn(engine::Parent{b});
  world.spawn(engine::Parent{b1});
  world.despawn_descendants(b1);  // keeps b1 itself
  EXPECT_TRUE(world.is_alive(b1));
  EXPECT_TRUE(world.children(b1).empty());
  world.despawn(b1);
  world.despawn(b);  // not recursive: its child becomes a root
  EXPECT_TRUE(world.is_alive(a2));
  EXPECT_EQ(world.parent(a2), engine::kNullEntity);
  EXPECT_FALSE(world.has<engine::Children>(root));  // last child gone: no empty list left
  world.remove<engine::Parent>(a2);                 // no parent: nothing to do
  // Only root and a2 are left, both without a parent.
  EXPECT_EQ(world.entity_count(), 2u);
}

TEST(HierarchyDeathTest, MakingAnEntityItsOwnAncestorStops) {
  World world;
  const Entity a = world.spawn();
  const Entity b = world.spawn(engine::Parent{a});
  // b is already a child of a, so the requested link would close a loop.
  EXPECT_DEATH(world.set_parent(a, b), "own ancestor");
}

TEST(Commands, AppliedInOrderWithReservedEntitiesUsableAtOnce) {
  World world;
  engine::Commands cmd = world.commands();
  // The handle is valid immediately and can be used in later commands of the same batch, as the
  // set_parent call below does.
  const Entity parent = cmd.spawn(Name{"Träger"});
  const Entity child = cmd.spawn(Pos{1.0f});
  EXPECT_TRUE(world.is_alive(parent));  // reserved now, components later
  EXPECT_FALSE(world.has<Name>(parent));
  cmd.set_parent(child, parent);
  cmd.insert(child, Vel{1.0f});
  cmd.remove<Vel>(child);   // insert then remove: gone
  cmd.remove<Tag>(parent);  // remove then insert: present
  cmd.insert(parent, Tag{});
  cmd.add([child](World& w) {
    // Commands recorded while applying run after this batch.
    w.commands().insert(child, Name{"spät"});
    // The insert recorded just above has not run yet, even though the queue is being worked
    // through.
    EXPECT_FALSE(w.has<Name>(child));
  });
  world.apply_commands();
  EXPECT_EQ(world.get<Name>(parent)->text, "Träger");
  EXPECT_EQ(world.parent(child), parent);
  EXPECT_FALSE(world.has<Vel>(child));
  EXPECT_TRUE(world.has<Tag>(parent));
  // The single apply_commands() call also ran the command that was recorded during the batch.
  EXPECT_EQ(world.get<Name>(child)->text, "spät");

  // This takes child along with parent, so the insert that follows finds its target dead and
  // nothing is revived.
  cmd.despawn_recursive(parent);
  cmd.insert(child, Vel{3.0f});  // to a despawned entity: skipped silently
  world.apply_commands();
  EXPECT_EQ(world.entity_count(), 0u);
}

TEST(Commands, QueueHandlesManyAndLargeClosuresAndDropsUnapplied) {
  // The reference count shows whether a queued closure is still alive, and the value shows whether
  // it ever ran.
  auto counter = std::make_shared<int>(0);
  {
    World world;
    struct Big {
      char bytes[100000] = {};
    };
    for (int i = 0; i < 5000; ++i) world.commands().spawn(Name{std::string(40, 'x')}, Pos{});
    world.commands().add([big = std::make_shared<Big>()](World&) {});
    world.apply_commands();
    EXPECT_EQ((world.query<Name, Pos>().count()), 5000u);
    world.commands().add([counter](World&) { ++*counter; });
    // One reference is held by the test and one by the closure waiting in the queue.
    EXPECT_EQ(counter.use_count(), 2);
  }
  EXPECT_EQ(counter.use_count(), 1);  // the world dropped the unapplied closure
  EXPECT_EQ(*counter, 0);
}

TEST(Events, LiveTwoUpdatesAndEachReaderSeesEachOnce) {
  World world;
  world.add_event<int>();
  world.send_event(1);
  // The read position belongs to the system number set here. The event was sent before this reader
  // first appeared and is still delivered to it.
  world.set_running_system(1);
  std::vector<int> seen;
  for (int v : world.read_events<int>()) seen.push_back(v);
  EXPECT_EQ(seen, (std::vector<int>{1}));
  EXPECT_TRUE(world.read_events<int>().empty());  // read once

  // After one update event 1 is still held, so a reader that starts now gets it together with 2.
  world.update_events();
  world.send_event(2);
  world.set_running_system(2);  // a second reader still sees both
  seen.clear();
  for (int v : world.read_events<int>()) seen.push_back(v);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));

  world.update_events();
  world.update_events();  // 1 and 2 are two updates old now
  // Reader 3 has read nothing so far, so an empty result can only mean that the events have
  // expired.
  world.set_running_system(3);
  EXPECT_TRUE(world.read_events<int>().empty());
}

TEST(Observers, AddAndRemoveSeeTheComponent) {
  World world;
  std::vector<std::string> log;
  // The add observer runs once the component is stored, and the remove observer while it is still
  // there; otherwise get() would return null in these callbacks.
  world.on_add<Name>([&](World& w, Entity e) { log.push_back("+" + w.get<Name>(e)->text); });
  world.on_remove<Name>([&](World& w, Entity e) { log.push_back("-" + w.get<Name>(e)->text); });
  const Entity a = world.spawn(Name{"a"});
  world.insert(a, Name{"a2"});  // replacement is no add
  world.remove<Name>(a);
  world.insert(a, Name{"a3"});
  world.despawn(a);
  world.spawn(Pos{});
  // The entry -a2 shows that the silent replacement did change the value. Despawning reports the
  // removal like an explicit remove does, and spawning with only a Pos logs nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"+a", "-a2", "+a3", "-a3"}));
}

TEST(Locals, OnePerSystemAndType) {
  World world;
  world.set_running_system(1);
  world.local<int>() += 5;
  world.local<float>() = 2.0f;
  world.set_running_system(2);
  // System 2 starts from zero although system 1 has already stored 5 under the same type.
  EXPECT_EQ(world.local<int>(), 0);
  world.local<int>() = 9;
  world.set_running_system(1);
  // Switching back finds the earlier values untouched, with int and float kept apart within one
  // system.
  EXPECT_EQ(world.local<int>(), 5);
  EXPECT_EQ(world.local<float>(), 2.0f);
}

}  // namespace
