/*
 * Collects named systems into schedules, fixes their order and runs them over one world.
 * Registration appends to a flat list of systems and to a list of groups; resolve() turns the
 * groups into indices into the flat list, and run_schedule() follows those. startup() resolves
 * everything and closes registration, and update() goes through it first, so a caller may begin
 * with either. The loops at the end only repeat update() until an exit is requested.
 */
#include "engine/app/app.hpp"

#include <chrono>

namespace engine {

void request_exit(World& world) {
  world.resource<AppExit>().requested = true;
}

SystemConfig& SystemConfig::before(std::string name) {
  // The group is looked up by index because later registrations may reallocate the vector.
  // Constraints have to be added before the schedule is resolved.
  app_->schedules_[static_cast<std::size_t>(schedule_)].groups[group_].before.push_back(
      std::move(name));
  return *this;
}

SystemConfig& SystemConfig::after(std::string name) {
  app_->schedules_[static_cast<std::size_t>(schedule_)].groups[group_].after.push_back(
      std::move(name));
  return *this;
}

App::App() {
  world_.init_resource<Time>();
  world_.init_resource<AppExit>();
}

App::~App() = default;

SystemConfig App::add_system(std::string name, SystemFn run) {
  return add_system(Schedule::Update, std::move(name), std::move(run));
}

SystemConfig App::add_system(Schedule schedule, std::string name, SystemFn run) {
  std::vector<NamedSystem> one;
  one.push_back({std::move(name), std::move(run)});
  return register_group(schedule, std::move(one), false);
}

SystemConfig App::add_startup_system(std::string name, SystemFn run) {
  return add_system(Schedule::Startup, std::move(name), std::move(run));
}

SystemConfig App::add_chain(std::vector<NamedSystem> systems) {
  return add_chain(Schedule::Update, std::move(systems));
}

SystemConfig App::add_chain(Schedule schedule, std::vector<NamedSystem> systems) {
  return register_group(schedule, std::move(systems), true);
}

SystemConfig App::register_group(Schedule schedule, std::vector<NamedSystem> systems, bool chain) {
  if (started_) detail::ecs_fatal("systems are registered before the first frame");
  if (systems.empty()) detail::ecs_fatal("an empty chain of systems");
  ScheduleData& data = schedules_[static_cast<std::size_t>(schedule)];
  SystemGroup group;
  group.chain = chain;
  for (NamedSystem& s : systems) {
    if (!s.run) detail::ecs_fatal("system \"" + s.name + "\" has no function");
    // Names are unique across all schedules. Each system is stored as soon as it is checked, so a
    // repeat within one chain is caught too.
    for (const ScheduleData& other : schedules_) {
      for (const System& known : other.systems) {
        if (known.name == s.name)
          detail::ecs_fatal("system \"" + s.name + "\" is registered twice");
      }
    }
    // Both lists grow in the same order, which the indices from resolve_order() rely on. The name
    // is copied here before the next line moves it.
    group.systems.push_back(s.name);
    data.systems.push_back({std::move(s.name), std::move(s.run), next_system_id_++});
  }
  data.groups.push_back(std::move(group));
  // system_order() may have resolved this schedule already; the new group makes that order stale.
  data.resolved = false;
  return SystemConfig(this, schedule, data.groups.size() - 1);
}

void App::resolve(Schedule schedule) {
  ScheduleData& data = schedules_[static_cast<std::size_t>(schedule)];
  if (data.resolved) return;
  ScheduleOrder result = resolve_order(data.groups);
  if (!result.error.empty()) detail::ecs_fatal(result.error);
  data.order = std::move(result.order);
  data.resolved = true;
}

std::vector<std::string> App::system_order(Schedule schedule) {
  resolve(schedule);
  const ScheduleData& data = schedules_[static_cast<std::size_t>(schedule)];
  std::vector<std::string> names;
  for (std::size_t i : data.order) names.push_back(data.systems[i].name);
  return names;
}

void App::run_schedule(Schedule schedule) {
  ScheduleData& data = schedules_[static_cast<std::size_t>(schedule)];
  for (std::size_t i : data.order) {
    System& system = data.systems[i];
    world_.set_running_system(system.id);
    system.run(world_);
    // Id 0 means no system is running (real ids start at 1), so the commands are applied outside
    // any system's identity.
    world_.set_running_system(0);
    world_.apply_commands();
  }
}

void App::startup() {
  if (started_) return;
  // Resolving every schedule up front stops a bad order before any system has run; run_schedule()
  // does not resolve.
  for (std::size_t s = 0; s < kScheduleCount; ++s) resolve(static_cast<Schedule>(s));
  // Set before the systems run, so one that tries to register another is stopped and a nested
  // startup() returns at once.
  started_ = true;
  world_.apply_commands();  // whatever the set-up recorded before the first system
  run_schedule(Schedule::PreStartup);
  run_schedule(Schedule::Startup);
  run_schedule(Schedule::PostStartup);
}

void App::update(float delta) {
  startup();
  Time& time = world_.resource<Time>();
  time.delta = delta;
  time.elapsed_exact += delta;
  time.elapsed = static_cast<float>(time.elapsed_exact);
  ++time.frame;
  world_.update_events();
  run_schedule(Schedule::First);
  run_schedule(Schedule::PreUpdate);
  run_schedule(Schedule::Update);
  run_schedule(Schedule::PostUpdate);
  run_schedule(Schedule::Last);
}

bool App::exit_requested() const {
  const AppExit* exit = world_.try_resource<AppExit>();
  return exit != nullptr && exit->requested;
}

std::uint64_t App::run_frames(std::uint64_t n, float delta) {
  std::uint64_t frames = 0;
  // The exit is checked between frames: a request made in the third frame lets it finish, and 3 is
  // returned.
  while (frames < n && !exit_requested()) {
    update(delta);
    ++frames;
  }
  return frames;
}

int App::run() {
  if (runner_) return runner_(*this) ? 0 : 1;
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  bool first = true;
  while (!exit_requested()) {
    const Clock::time_point now = Clock::now();
    // The first frame has no predecessor and gets 0. Start-up runs inside that first update(), so
    // its duration shows up in the second frame's delta.
    update(first ? 0.0f : std::chrono::duration<float>(now - last).count());
    first = false;
    last = now;
  }
  return 0;
}

}  // namespace engine
