#pragma once
// The application: a world plus schedules of systems, run frame by frame on one thread.
//
//   engine::App app;
//   app.init_resource<Score>();
//   app.add_startup_system("setup", setup);
//   app.add_chain({{"input", input}, {"sim", sim}}).before("render_prep");
//   app.add_system("ai", ai).after("input");
//   app.run_frames(60, 1.0f / 60.0f);
//
// Every frame runs First, PreUpdate, Update, PostUpdate and Last; the start-up schedules
// (PreStartup, Startup, PostStartup) run once before the first frame. Within a schedule the
// order is resolved once, at the first frame, from chains and before/after constraints, taking
// the earliest-registered system whenever several may run; a cycle, an unknown name or a
// duplicate stops the program with a message naming the systems. Commands a system records
// are applied right after it, so the next system sees them.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/schedule.hpp"
#include "engine/ecs/world.hpp"

namespace engine {

using SystemFn = std::function<void(World&)>;

enum class Schedule : std::uint8_t {
  PreStartup,
  Startup,
  PostStartup,
  First,
  PreUpdate,
  Update,
  PostUpdate,
  Last,
};
inline constexpr std::size_t kScheduleCount = 8;

// The frame clock, a resource. Seconds; never paused.
struct Time {
  float delta = 0.0f;          // length of the current frame
  float elapsed = 0.0f;        // sum of the deltas, this frame included
  double elapsed_exact = 0.0;  // the same, summed without float rounding drift
  std::uint64_t frame = 0;     // 1 in the first frame
};

// A resource: set `requested` (or call request_exit) and the loop ends after this frame.
struct AppExit {
  bool requested = false;
};
void request_exit(World& world);

struct NamedSystem {
  std::string name;
  SystemFn run;
};

class App;

// Returned by a registration to add constraints to it.
class SystemConfig {
 public:
  SystemConfig& before(std::string name);
  SystemConfig& after(std::string name);

 private:
  friend class App;
  SystemConfig(App* app, Schedule schedule, std::size_t group)
      : app_(app), schedule_(schedule), group_(group) {}
  App* app_;
  Schedule schedule_;
  std::size_t group_;
};

class App {
 public:
  App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();

  World& world() { return world_; }

  // --- Systems: registered by name before the first frame, never removed.

  SystemConfig add_system(std::string name, SystemFn run);
  SystemConfig add_system(Schedule schedule, std::string name, SystemFn run);
  SystemConfig add_startup_system(std::string name, SystemFn run);
  SystemConfig add_chain(std::vector<NamedSystem> systems);
  SystemConfig add_chain(Schedule schedule, std::vector<NamedSystem> systems);

  // The resolved order of a schedule, by name (resolves it if that has not happened yet).
  std::vector<std::string> system_order(Schedule schedule);

  // --- Set-up conveniences that forward to the world.

  template <class R>
  App& insert_resource(R value) {
    world_.insert_resource(std::move(value));
    return *this;
  }
  template <class R>
  App& init_resource() {
    world_.init_resource<R>();
    return *this;
  }
  template <class E>
  App& add_event() {
    world_.add_event<E>();
    return *this;
  }
  // A plugin is any callable taking App&; it adds resources and systems.
  template <class Plugin>
  App& add_plugin(Plugin&& plugin) {
    std::forward<Plugin>(plugin)(*this);
    return *this;
  }

  // --- Running

  // Resolves every schedule and runs the start-up schedules; later calls do nothing.
  void startup();
  // One frame of `delta` seconds (runs the start-up first if needed).
  void update(float delta);
  // Up to n frames of `delta` seconds each, fewer when an exit is requested. Returns the
  // number of frames run.
  std::uint64_t run_frames(std::uint64_t n, float delta);
  bool exit_requested() const;

  // The loop that run() hands over to; a window sets its own, driving update() itself. It
  // answers false when it could not start (no window, no graphics) and ran no frame.
  using Runner = std::function<bool(App&)>;
  void set_runner(Runner runner) { runner_ = std::move(runner); }
  // Runs the runner, by default frames timed by the clock until an exit is requested.
  // Returns the process exit code: 1 when the runner could not start, else 0.
  int run();

 private:
  friend class SystemConfig;
  struct System {
    std::string name;
    SystemFn run;
    std::uint32_t id;  // for per-system local state
  };
  struct ScheduleData {
    std::vector<SystemGroup> groups;
    std::vector<System> systems;  // in registration order
    std::vector<std::size_t> order;
    bool resolved = false;
  };

  SystemConfig register_group(Schedule schedule, std::vector<NamedSystem> systems, bool chain);
  void resolve(Schedule schedule);
  void run_schedule(Schedule schedule);

  World world_;
  ScheduleData schedules_[kScheduleCount];
  std::uint32_t next_system_id_ = 1;
  bool started_ = false;
  Runner runner_;
};

}  // namespace engine
