/*
 * Checks how App orders its systems and how it runs frames. The Schedule tests compare the
 * resolved order, or hand groups straight to resolve_order and read its error. The AppRun tests
 * register small lambdas that write what they observe into a resource, drive the app with
 * run_frames, update or run, and read that resource back afterwards. Such a resource must be set
 * up with init_resource before the first frame, because resource() stops the program when the type
 * is absent.
 */
#include "engine/app/app.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using engine::App;
using engine::Schedule;
using engine::SystemGroup;
using engine::World;

namespace {

struct Log {
  std::vector<std::string> lines;
};

// The name is captured by value because the returned system runs long after this call has ended.
engine::SystemFn logs(std::string name) {
  return [name](World& world) { world.resource<Log>().lines.push_back(name); };
}

// The same text becomes the system's name and the line it logs, so the log can be compared
// directly with system_order().
std::vector<engine::NamedSystem> chain_of(std::initializer_list<const char*> names) {
  std::vector<engine::NamedSystem> out;
  for (const char* n : names) out.push_back({n, logs(n)});
  return out;
}

TEST(Schedule, ChainsAndConstraintsGiveOneDeterministicOrder) {
  App app;
  app.init_resource<Log>();
  // Registered in the game's pattern: single systems and small chains bound against two long
  // chains registered after them.
  app.add_system("m_bg", logs("m_bg")).before("c5");
  app.add_system("online", logs("online")).before("c9");
  app.add_system("thumb", logs("thumb"));
  app.add_chain(chain_of({"l1", "l2"})).before("c3");
  app.add_system("model_io", logs("model_io")).after("b2").before("c7");
  app.add_chain(chain_of({"t1", "t2", "t3"})).after("c7").before("c9");
  app.add_chain(chain_of({"b1", "b2", "b3"})).before("c3");
  app.add_chain(chain_of({"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10"}));
  // This is the order that results from taking, at each step, the earliest registered system that
  // is no longer blocked. Once b2 has run, model_io is free and goes ahead of b3, which was
  // registered later; once c7 has run, t1 to t3 go ahead of c8 in the same way.
  const std::vector<std::string> expected = {
      "m_bg", "online", "thumb", "l1", "l2", "b1", "b2", "model_io", "b3", "c1", "c2",
      "c3",   "c4",     "c5",    "c6", "c7", "t1", "t2", "t3",       "c8", "c9", "c10"};
  EXPECT_EQ(app.system_order(Schedule::Update), expected);
  app.run_frames(2, 0.1f);
  std::vector<std::string> twice = expected;
  twice.insert(twice.end(), expected.begin(), expected.end());
  EXPECT_EQ(app.world().resource<Log>().lines, twice);
}

TEST(Schedule, ConstraintOnAChainBindsEveryMember) {
  App app;
  app.add_system("z", [](World&) {});
  // Although z is registered first, it has to wait for both p and q; y is unbound and keeps its
  // place after z.
  app.add_chain({{"p", [](World&) {}}, {"q", [](World&) {}}}).before("z");
  app.add_system("y", [](World&) {});
  app.add_chain({{"r", [](World&) {}}, {"s", [](World&) {}}}).after("y");
  EXPECT_EQ(app.system_order(Schedule::Update),
            (std::vector<std::string>{"p", "q", "z", "y", "r", "s"}));
}

TEST(Schedule, BadRegistrationsAreReportedWithTheirNames) {
  struct Case {
    // A group reads as names, whether they form a chain, the names it runs before, and the names
    // it runs after.
    std::vector<SystemGroup> groups;
    std::vector<std::string> words;
  };
  // In the first case the chain gives a, b, c, while d runs before a and after c, which closes the
  // ring. The third case names a system that no group contains, and the last registers b in two
  // groups.
  const std::vector<Case> cases = {
      {{{{"a", "b", "c"}, true, {}, {}}, {{"d"}, false, {"a"}, {"c"}}},
       {"cycle", "\"a\" -> \"b\" -> \"c\" -> \"d\" -> \"a\""}},
      {{{{"a"}, false, {"a"}, {}}}, {"cycle", "\"a\" -> \"a\""}},
      {{{{"a"}, false, {"camera"}, {}}}, {"\"a\"", "\"camera\"", "not registered"}},
      {{{{"a", "b"}, true, {}, {}}, {{"b"}, false, {}, {}}}, {"\"b\"", "twice"}},
  };
  for (const Case& c : cases) {
    const engine::ScheduleOrder result = engine::resolve_order(c.groups);
    // A failed resolution gives no partial order, only the error text.
    EXPECT_TRUE(result.order.empty());
    for (const std::string& word : c.words) {
      EXPECT_NE(result.error.find(word), std::string::npos) << result.error;
    }
  }
}

TEST(ScheduleDeathTest, AppStopsOnACycle) {
  App app;
  // Registering the two contradictory constraints is accepted; the cycle stops the program only
  // when update() needs an order.
  app.add_system("a", [](World&) {}).after("b");
  app.add_system("b", [](World&) {}).after("a");
  EXPECT_DEATH(app.update(0.1f), "cycle");
}

TEST(AppRun, StartupOnceCommandsBetweenSystemsAndTheClock) {
  // One type serves both as a resource (value 1) and as a component on spawned entities (value 2);
  // the two uses do not collide.
  struct Made {
    int value = 0;
  };
  struct Seen {
    std::vector<float> elapsed;
    int startups = 0;
    bool made_visible = false;
  };
  App app;
  app.init_resource<Seen>();
  app.add_startup_system("setup", [](World& world) {
    ++world.resource<Seen>().startups;
    EXPECT_EQ(world.resource<engine::Time>().frame, 0u);
    world.commands().insert_resource(Made{1});
  });
  app.add_chain({{"spawner",
                  [](World& world) {
                    EXPECT_TRUE(world.has_resource<Made>());  // start-up inserted it
                    world.commands().spawn(Made{2});
                  }},
                 {"checker", [](World& world) {
                    // The flag is overwritten in each frame, so the value checked at the end is
                    // the one from frame 3.
                    world.resource<Seen>().made_visible = world.query<Made>().count() > 0;
                    world.resource<Seen>().elapsed.push_back(
                        world.resource<engine::Time>().elapsed);
                  }}});
  EXPECT_EQ(app.run_frames(3, 0.25f), 3u);
  const Seen& seen = app.world().resource<Seen>();
  EXPECT_EQ(seen.startups, 1);
  EXPECT_TRUE(seen.made_visible);
  // The clock has already advanced when a system runs, so the first reading is 0.25 and not 0.
  // Multiples of 0.25 are exact in binary, which permits comparing floats for equality.
  EXPECT_EQ(seen.elapsed, (std::vector<float>{0.25f, 0.5f, 0.75f}));
  const engine::Time& time = app.world().resource<engine::Time>();
  EXPECT_EQ(time.delta, 0.25f);
  EXPECT_EQ(time.frame, 3u);
}

TEST(AppRun, EventsLiveTwoFramesWhateverTheOrder) {
  struct Ping {
    int frame;
  };
  struct Got {
    std::vector<std::string> lines;
  };
  App app;
  app.add_event<Ping>().init_resource<Got>();
  // Builds one reader per label. The logged number is the frame stored in the event, not the frame
  // in which it was read.
  auto reader = [](const char* who) {
    return [who](World& world) {
      for (const Ping& p : world.read_events<Ping>()) {
        world.resource<Got>().lines.push_back(std::string(who) + std::to_string(p.frame));
      }
    };
  };
  app.add_system("early", reader("early"));
  app.add_system("send",
                 [](World& world) {
                   const auto frame = world.resource<engine::Time>().frame;
                   if (frame == 1) world.send_event(Ping{1});
                 })
      .after("early");
  app.add_system("late", reader("late")).after("send");
  app.add_system("lazy", [](World& world) {
    // Reads only in frame 3: the event of frame 1 is gone by then.
    if (world.resource<engine::Time>().frame == 3) {
      EXPECT_TRUE(world.read_events<Ping>().empty());
    }
  });
  app.run_frames(3, 0.1f);
  // In frame 1 early runs before the event is sent and late after it, giving late1. In frame 2
  // early catches up, giving early1, while late has already read the event and adds nothing.
  EXPECT_EQ(app.world().resource<Got>().lines, (std::vector<std::string>{"late1", "early1"}));
}

TEST(AppRun, LocalStateBelongsToEachSystem) {
  struct Counts {
    std::vector<int> values;
  };
  App app;
  app.init_resource<Counts>();
  // Both systems run this same lambda, so only the running system can tell their counters apart. A
  // shared counter would give 1, 2, 3, 4.
  auto counter = [](World& world) {
    int& n = world.local<int>();
    world.resource<Counts>().values.push_back(++n);
  };
  app.add_system("one", counter);
  app.add_system("two", counter).after("one");
  app.run_frames(2, 0.1f);
  EXPECT_EQ(app.world().resource<Counts>().values, (std::vector<int>{1, 1, 2, 2}));
}

TEST(AppRun, ExitRequestEndsTheLoopWithCodeZero) {
  App app;
  app.add_system("quit_on_third", [](World& world) {
    if (world.resource<engine::Time>().frame == 3) engine::request_exit(world);
  });
  EXPECT_EQ(app.run(), 0);
  EXPECT_EQ(app.world().resource<engine::Time>().frame, 3u);
  // The return value counts the frames actually run, and an exit request that is still set allows
  // none.
  EXPECT_EQ(app.run_frames(5, 0.1f), 0u);  // stays ended

  App custom;
  int frames = 0;
  // The runner owns the loop and has to test exit_requested() itself. Returning true makes run()
  // report 0.
  custom.set_runner([&](App& a) {
    while (!a.exit_requested()) {
      a.update(0.5f);
      if (++frames == 2) a.world().resource<engine::AppExit>().requested = true;
    }
    return true;
  });
  EXPECT_EQ(custom.run(), 0);
  EXPECT_EQ(frames, 2);

  // A runner that cannot start (no window, no graphics) makes run() report failure.
  App failing;
  failing.set_runner([](App&) { return false; });
  EXPECT_EQ(failing.run(), 1);
}

}  // namespace
