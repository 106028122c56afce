// The scenes that build a match: a small battle, long computer matches, close fights, mining,
// the model show, building sites, every ship kind close up, command cards, a campaign mission,
// a map's terrain and each faction's line-up.
#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/mission.hpp"
#include "chat/chat.hpp"
#include "chat/commands.hpp"
#include "devshot/ops.hpp"
#include "devshot/scenes.hpp"
#include "input/camera.hpp"
#include "input/state.hpp"
#include "maps/builtin.hpp"
#include "settings/settings.hpp"
#include "sim/production.hpp"
#include "sim/setup.hpp"
#include "sim/step.hpp"

namespace devshot {

namespace {

using engine::World;
using sim::GameRes;
using sim::PlayerSpec;

// Turns step counts into play time: 4800 steps are 240 seconds or four minutes, 6000 are five
// minutes and 7200 are six.
constexpr float kStep = 0.05f;  // seconds of play per simulation step

// The cast picks the MatchState base of the GameRes, so the move takes that part alone and
// whatever GameRes adds to it stays behind. The source is moved-from afterwards and must not be
// read again.
sim::MatchState match_of(GameRes&& game) {
  return std::move(static_cast<sim::MatchState&>(game));
}

// Set-up in each scene of this file ends here. The caller's GameRes is spent after the call, so
// values needed later are read before it, as scene_mission does with the start, or taken from the
// world's resource, as scene_klick does.
void install(World& world, GameRes&& game) {
  install_dev_match(world, match_of(std::move(game)));
}

const sim::AiSettings& ai_of(World& world) {
  return world.resource<settings::Settings>().ai;
}

// Runs all the steps inside the calling frame, on a match that is not installed yet. The first
// frame that shows the match therefore shows it already advanced.
void play(GameRes& game, std::uint64_t steps) {
  for (std::uint64_t i = 0; i < steps; ++i) sim::sim_step(game, kStep);
}

// "feuer" and 2 give "_feuer2.png"; the number is not padded.
std::string numbered(std::string_view stem, std::uint64_t n) {
  return "_" + std::string(stem) + std::to_string(n) + ".png";
}

}  // namespace

// --- The default scene: a small battle of interceptors and carriers from four poses.

namespace {

// One picture of the default scene. The moment is a value of dev.timer, which that scene does not
// reset, so it counts from before the set-up.
struct ShotRow {
  float moment;
  float x, z;
  float distance;
};

// Steps 1 to 4 use rows 0 to 3, so the moments must rise: a row with an earlier moment than its
// predecessor would be photographed one frame after it. Rows two and three share a pose and show
// the same spot 1.5 seconds apart.
constexpr std::array<ShotRow, 4> kDefaultRows = {{
    {4.0f, -190.0f, -190.0f, 150.0f},
    {6.5f, -150.0f, -150.0f, 90.0f},
    {8.0f, -150.0f, -150.0f, 90.0f},
    {10.0f, -60.0f, -60.0f, 330.0f},
}};

// Builds two groups close together and sends them at each other. The selection made halfway
// doubles as the list of own ships that receive orders at the end, so the own ships must be
// spawned before it is filled.
GameRes default_battle(World& world) {
  const std::vector<PlayerSpec> players = {{"", 0, 1, 0}, {"", 1, 0, 1}};
  GameRes g = sim::new_game(players, ai_of(world), 12345, builtin_map(0));
  // Makes sure that indices 0 and 1 exist without ever shortening a longer list.
  g.names.resize(std::max<std::size_t>(g.names.size(), 2));
  g.names[0] = "Test";
  g.names[1] = "Computer";
  g.computers_active = false;
  const sim::Faction own = g.players[0].faction;
  const sim::Faction other = g.players[1].faction;
  // Two carriers at x -158 and -142, behind the six interceptors that follow at x -160 to -140.
  for (int i = 0; i < 2; ++i) {
    const std::uint64_t id = sim::spawn_ship(g, 0, own, sim::kKindCarrier,
                                             16.0f * static_cast<float>(i) - 158.0f, -156.0f);
    g.objects[id].drone_timer = 0.0f;  // the first drone leaves at once
  }
  for (int j = 0; j < 6; ++j) {
    sim::spawn_ship(g, 0, own, sim::kKindInterceptor, 4.0f * static_cast<float>(j) - 160.0f,
                    -142.0f);
  }
  // A selection is recorded twice, as a flag on the object and as an index in the list, and both
  // have to agree. The loop walks all objects, so it also takes in living ships of player 0 that
  // new_game may have placed, while structures are left out.
  g.selection.clear();
  for (std::uint64_t i = 0; i < g.objects.size(); ++i) {
    sim::SimObject& o = g.objects[i];
    if (!o.alive || o.owner != 0 || sim::is_structure(o.kind)) continue;
    o.selected = true;
    g.selection.push_back(i);
  }
  // Two rows of five: j 0 to 4 stand at x -120 to -104 on z -130, and j 5 to 9 at the same x
  // values on z -126, because the second offset cancels the larger j.
  for (int j = 0; j < 10; ++j) {
    const float fj = static_cast<float>(j);
    const float x = j < 5 ? 4.0f * fj - 120.0f : 4.0f * fj - 140.0f;
    const float z = j < 5 ? -130.0f : -126.0f;
    const std::uint64_t id = sim::spawn_ship(g, 1, other, sim::kKindInterceptor, x, z);
    // The target lies among the own ships, while the own interceptors are sent towards these rows,
    // so the two groups meet halfway.
    g.objects[id].order = sim::order::AttackMove{{-150.0f, -150.0f}, 0};
  }
  // Carriers are in the selection too, but the kind test leaves their orders as they were.
  for (const std::uint64_t id : g.selection) {
    sim::SimObject& o = g.objects[id];
    if (o.kind == sim::kKindInterceptor) o.order = sim::order::AttackMove{{-120.0f, -125.0f}, 0};
  }
  return g;
}

}  // namespace

void scene_default(const SceneCall& call) {
  DevState& dev = call.dev;
  // Step 0 builds the match, steps 1 to 4 each wait for one picture, and step 5 waits to quit.
  // Step 0 returns in every case, so the step - 1 below cannot wrap around.
  if (dev.step == 0) {
    if (!set_up_due(dev)) return;
    dev.step = 1;
    install(call.world, default_battle(call.world));
    reset_dev_input(call.world);
    set_dev_camera(call.world, {.pitch = 0.98f});
    return;
  }
  if (dev.step <= kDefaultRows.size()) {
    const ShotRow& row = kDefaultRows[dev.step - 1];
    // Repeated in each frame until the row's picture is taken, so the pose is in place well before
    // its moment.
    set_dev_camera(
        call.world,
        {.x = row.x, .y = 0.0f, .z = row.z, .yaw = 0.7853982f, .distance = row.distance});
    if (dev.timer > row.moment) {
      shot(call, "_" + std::to_string(dev.step) + ".png");
      dev.step += 1;
    }
    return;
  }
  if (dev.timer > 11.5f) quit(call);
}

// --- Long computer matches.

void scene_team(const SceneCall& call) {
  DevState& dev = call.dev;
  // Runs in every frame, the set-up frame included, and names no target point; the one call that
  // does is in the set-up.
  set_dev_camera(call.world, {.yaw = 0.0f, .pitch = 1.1f, .distance = 330.0f});
  if (dev.step == 0) {
    if (!set_up_due(dev)) return;
    dev.step = 1;
    // The fifth player shares the human's team.
    const std::vector<PlayerSpec> players = {
        {"", 0, 0, 0}, {"", 1, 1, 1}, {"", 1, 2, 2}, {"", 1, 1, 3}, {"", 1, 2, 0}};
    GameRes g = sim::new_game(players, ai_of(call.world), 8, builtin_map(0));
    // Four minutes of play, computed in this one frame.
    play(g, 4800);
    // The starts of the human and of the fifth player, who are allies. With fewer than five starts
    // b equals a, so the midpoint below is simply the first start. Both must be read before g is
    // moved into install().
    const util::Vec2 a = g.starts.size() > 0 ? g.starts[0] : util::Vec2{};
    const util::Vec2 b = g.starts.size() > 4 ? g.starts[4] : a;
    set_dev_camera(call.world, {.x = (a.x + b.x) * 0.5f, .y = 0.0f, .z = (a.z + b.z) * 0.5f});
    install(call.world, std::move(g));
    return;
  }
  if (dev.step == 1) {
    if (dev.timer > 4.0f) {
      shot(call, "_team.png");
      dev.step = 2;
    }
    return;
  }
  if (dev.timer > 5.5f) quit(call);
}

// "acht" gives eight players, any other word four. All of them are computers.
void scene_crowd(const SceneCall& call) {
  DevState& dev = call.dev;
  set_dev_camera(call.world,
                 {.x = 0.0f, .y = 0.0f, .z = 0.0f, .yaw = 0.0f, .pitch = 1.2f, .distance = 640.0f});
  if (dev.step == 0) {
    if (!set_up_due(dev)) return;
    dev.step = 1;
    const bool eight = call.word == "acht";
    const std::uint8_t n = eight ? 8 : 4;
    std::vector<PlayerSpec> players;
    for (std::uint8_t i = 0; i < n; ++i) {
      // Factions repeat as 0, 1, 2, 0 and so on, while the team is the player's own index, so
      // nobody has an ally.
      players.push_back({"", 1, static_cast<sim::Faction>(i % 3), i});
    }
    GameRes g = sim::new_game(players, ai_of(call.world), 5, builtin_map(1));
    // Four minutes of play with eight players, six minutes with four.
    play(g, eight ? 4800 : 7200);
    install(call.world, std::move(g));
    return;
  }
  if (dev.step == 1) {
    if (dev.timer > 4.0f) {
      shot(call, "_vier.png");
      dev.step = 2;
    }
    return;
  }
  if (dev.timer > 5.5f) quit(call);
}

// --- Close fights and mining.

void scene_feuer(const SceneCall& call) {
  DevState& dev = call.dev;
  set_dev_camera(
      call.world,
      {.x = -158.0f, .y = 0.0f, .z = -150.0f, .yaw = -0.9f, .pitch = 0.7f, .distance = 30.0f});
  if (dev.step == 0) {
    if (!set_up_due(dev)) return;
    dev.step = 1;
    GameRes g = two_player_start(call.world, 0, 1, 99, 0);
    g.fog_off = true;
    g.computers_active = false;
    // Four rounds, with z at -160, -153, -146 and -139. Each puts an own gunship at x -160
    // opposite an enemy at x -140, 20 units apart. The third ship also belongs to player 0 but has
    // faction 2, since owner and faction are separate arguments; those four line up on z -170 from
    // x -159 to -141.
    for (int i = 0; i < 4; ++i) {
      const float fi = static_cast<float>(i);
      const float z = 7.0f * fi - 160.0f;
      const std::array<std::uint64_t, 3> ids = {
          sim::spawn_ship(g, 0, 0, sim::kKindGunship, -160.0f, z),
          sim::spawn_ship(g, 1, 1, sim::kKindGunship, -140.0f, z),
          sim::spawn_ship(g, 0, 2, sim::kKindGunship, 6.0f * fi - 159.0f, -170.0f)};
      // Hold replaces whatever order the spawned ships had, so they fight from their places within
      // the camera's view.
      for (const std::uint64_t id : ids) g.objects[id].order = sim::order::Hold{};
    }
    install(call.world, std::move(g));
    return;
  }
  if (dev.step <= 3) {
    // Steps 1, 2 and 3 take their pictures at 3.7, 4.4 and 5.1 seconds on the timer.
    if (dev.timer > 0.7f * static_cast<float>(dev.step) + 3.0f) {
      shot(call, numbered("feuer", dev.step));
      dev.step += 1;
    }
    return;
  }
  if (dev.timer > 7.0f) quit(call);
}

namespace {

// Finds the first living object of player 0, in list order, that is in the mining state itself. A
// miner with a Mine order in another state does not count, and with no match the result is empty.
std::optional<std::uint64_t> first_mining(const sim::MatchState& game) {
  for (std::uint64_t i = 0; i < game.objects.size(); ++i) {
    const sim::SimObject& o = game.objects[i];
    if (!o.alive || o.owner != 0) continue;
    const auto* mine = std::get_if<sim::order::Mine>(&o.order);
    if (mine != nullptr && mine->state == sim::order::kMineMining) return i;
  }
  return std::nullopt;
}

}  // namespace

void scene_abbau(const SceneCall& call) {
  DevState& dev = call.dev;
  // Unlike most set-ups here this one does not return: the same frame goes on to read the match it
  // has just installed and to aim the camera.
  if (dev.step == 0) {
    if (!set_up_due(dev)) return;
    dev.step = 1;
    GameRes g = two_player_start(call.world, 0, 1, 21, 0);
    g.computers_active = false;
    install(call.world, std::move(g));
  }
  const sim::GameRes& game = call.world.resource<sim::GameRes>();
  DevPose pose{.yaw = 2.2f, .pitch = 0.55f, .distance = 16.0f};
  // Searched anew in each frame, so the camera follows a moving miner and changes to another when
  // the first stops mining. Without one, the pose keeps no target of its own.
  if (const std::optional<std::uint64_t> miner = first_mining(game)) {
    pose.x = game.objects[*miner].pos.x;
    pose.y = 0.0f;
    pose.z = game.objects[*miner].pos.z;
  }
  set_dev_camera(call.world, pose);
  if (dev.step <= 2) {
    // Pictures at 9.8 and 10.6 seconds. The time alone decides, so they are taken even when no
    // miner was found.
    if (dev.timer > 0.8f * static_cast<float>(dev.step) + 9.0f) {
      shot(call, numbered("abbau", dev.step));
      dev.step += 1;
    }
    return;
  }
  if (dev.timer > 12.5f) quit(call);
}

// --- A clicked field with the chat open.

void scene_klick(const SceneCall& call) {
  DevState& dev = call.dev;
  World& world = call.world;
  if (dev.step == 0) {
    if (!set_up_due(dev)) return;
    dev.step = 1;
    // Restarts the clock, so the limits in the later steps count from the previous step and not
    // from the start of the run.
    dev.timer = 0.0f;
    GameRes g = two_player_start(world, 0, 1, 5, 0);
    const util::Vec2 start = g.starts.empty() ? util::Vec2{} : g.starts.front();
    // The fallback index 0 is not valid on a map without ore fields, which is why each use of the
    // field itself is guarded by a size check.
    const std::uint64_t field = nearest_ore_field(g, start).value_or(0);
    // Leaves 60 percent, so a field of 1000 would hold 600. The change is made before the match is
    // handed over.
    if (field < g.fields.size()) g.fields[field].amount *= 0.6f;
    g.messages.clear();
    install(world, std::move(g));
    reset_dev_input(world);
    const sim::GameRes& game = world.resource<sim::GameRes>();
    // Set after reset_dev_input, so that the reset cannot undo it.
    world.resource<input::InputState>().selected_field = field;
    if (field < game.fields.size()) {
      set_dev_camera(world, {.x = game.fields[field].pos.x,
                             .y = 0.0f,
                             .z = game.fields[field].pos.z,
                             .distance = 60.0f});
    }

    // The help command really runs and its reply goes into the chat. The spawn command below is
    // merely typed text, left in the open input line and never sent from here.
    chat::ChatState& chat = world.resource<chat::ChatState>();
    const chat::CommandResult help = chat::run_chat_command(
        "hilfe", world.resource<sim::GameRes>(), world.resource<settings::Settings>(), 0.0f, 0.0f);
    if (!help.error) chat::push_chat_line(chat, help.reply, chat::kNoticeColour);
    chat.open = true;
    chat.input = "/spawn schlachtkreuzer 2";
    chat.cursor = std::numeric_limits<std::size_t>::max();  // the end of the input
    return;
  }
  if (dev.step == 1) {
    if (dev.timer > 2.0f) {
      shot(call, "_klick.png");
      dev.step = 2;
      dev.timer = 0.0f;
    }
    return;
  }
  if (dev.timer > 1.0f) quit(call);
}

// --- The model show.

namespace {

// Carries no moment, because the scene derives it from the step number.
struct PoseRow {
  float x, z;
  float distance;
};

// One wide view from 420 units, then four closer ones.
constexpr std::array<PoseRow, 5> kShowRows = {{
    {-40.0f, -45.0f, 420.0f},
    {-160.0f, -140.0f, 150.0f},
    {120.0f, -140.0f, 120.0f},
    {120.0f, -15.0f, 120.0f},
    {120.0f, 110.0f, 120.0f},
}};

}  // namespace

void scene_schau(const SceneCall& call) {
  DevState& dev = call.dev;
  if (dev.step == 0) {
    if (!set_up_due(dev)) return;
    dev.step = 1;
    install(call.world, sim::model_show_scenario());
    reset_dev_input(call.world);
    return;
  }
  if (dev.step <= kShowRows.size()) {
    const PoseRow& row = kShowRows[dev.step - 1];
    set_dev_camera(
        call.world,
        {.x = row.x, .y = 0.0f, .z = row.z, .yaw = 0.0f, .pitch = 0.9f, .distance = row.distance});
    // Steps 1 to 5 give 3.0, 4.2, 5.4, 6.6 and 7.8 seconds.
    if (dev.timer > 1.2f * static_cast<float>(dev.step - 1) + 3.0f) {
      shot(call, numbered("s", dev.step));
      dev.step += 1;
    }
    return;
  }
  if (dev.timer > 10.5f) quit(call);
}

// --- Building sites of the three factions.

namespace {

// The x is missing because every view looks at x 100, the middle column of the sites.
struct SiteRow {
  float z;
  float distance;
  float moment;
};

// First the whole grid from its centre, then one row for each faction at z 60, 100 and 140. These
// values must match the z computed in building_sites().
constexpr std::array<SiteRow, 4> kSiteRows = {{
    {100.0f, 150.0f, 3.0f},
    {60.0f, 70.0f, 5.0f},
    {100.0f, 70.0f, 7.0f},
    {140.0f, 70.0f, 9.0f},
}};

GameRes building_sites(World& world) {
  GameRes g = two_player_start(world, 0, 1, 3, 8);
  g.fog_off = true;
  g.computers_active = false;
  constexpr std::array<sim::ObjectKind, 3> kKinds = {sim::kKindMainBase, sim::kKindShipyard,
                                                     sim::kKindLargeShipyard};
  // A grid of nine sites: the row is the faction and the column the structure kind, both spaced 40
  // units from 60 to 140. Everything belongs to player 0, whatever its faction.
  for (int i = 0; i < 3; ++i) {
    const auto faction = static_cast<sim::Faction>(i);
    const float z = 40.0f * static_cast<float>(i) + 60.0f;
    for (int j = 0; j < 3; ++j) {
      const float x = 40.0f * static_cast<float>(j) + 60.0f;
      const std::uint64_t site = sim::spawn_structure(g, 0, faction, kKinds[j], x, z, false);
      // The columns stand at 0.25, 0.45 and 0.65, so each row shows three stages of building at
      // once.
      g.objects[site].build_progress = 0.2f * static_cast<float>(j) + 0.25f;
      const std::uint64_t builder =
          sim::spawn_ship(g, 0, faction, sim::kKindMiner, x - 14.0f, z - 6.0f);
      // The order names its site by object index, so the structure has to be spawned before its
      // builder gets the order.
      g.objects[builder].order = sim::order::Construct{0, 0, site};
    }
  }
  g.messages.clear();
  return g;
}

}  // namespace

void scene_bau(const SceneCall& call) {
  DevState& dev = call.dev;
  if (dev.step == 0) {
    if (!set_up_due(dev)) return;
    dev.step = 1;
    install(call.world, building_sites(call.world));
    reset_dev_input(call.world);
    return;
  }
  if (dev.step <= kSiteRows.size()) {
    const SiteRow& row = kSiteRows[dev.step - 1];
    set_dev_camera(
        call.world,
        {.x = 100.0f, .y = 0.0f, .z = row.z, .yaw = 0.3f, .pitch = 0.6f, .distance = row.distance});
    if (dev.timer > row.moment) {
      shot(call, numbered("bau", dev.step));
      dev.step += 1;
    }
    return;
  }
  if (dev.timer > 10.0f) quit(call);
}

// --- Every ship kind of the three factions, close up.

void scene_nah(const SceneCall& call) {
  DevState& dev = call.dev;
  World& world = call.world;
  // Read in every frame but used only in the frames that build a match.
  const float yaw = dev_env_finite("VANTORQUEL_DEVYAW").value_or(0.0f);
  const std::vector<sim::ObjectKind> kinds = dev_ship_kinds();
  if (dev.step == 0) {
    if (dev.timer > 1.0f) {
      dev.step = 1;
      dev.timer = 0.0f;
    }
    return;
  }
  // Each kind takes two steps, an odd one that builds and an even one that photographs: steps 1
  // and 2 give k 0, steps 5 and 6 give k 2. The list is fetched again in every frame, so its order
  // must stay the same for the whole run.
  const std::uint64_t k = (dev.step - 1) / 2;
  // Past the last kind, the scene quits one second after the last picture. An empty list ends here
  // at step 1.
  if (k >= kinds.size()) {
    if (dev.timer > 1.0f) quit(call);
    return;
  }
  const sim::ObjectKind kind = kinds[k];
  if (dev.step % 2 == 1) {
    // Spacing and camera distance both grow with the radius, so small and large ships fill the
    // picture alike. With r = 2 the ships stand 8.4 apart, at x 111.6, 120 and 128.4, and the
    // camera is 19 units away.
    const float r = sim::kind_stats(kind).radius;
    GameRes g = two_player_start(world, 0, 1, 3, 8);
    g.fog_off = true;
    g.computers_active = false;
    g.messages.clear();
    for (int i = 0; i < 3; ++i) {
      const float x = static_cast<float>(i - 1) * (2.7f * r + 3.0f) + 120.0f;
      const std::uint64_t id = sim::spawn_ship(g, 0, static_cast<sim::Faction>(i), kind, x, 120.0f);
      sim::SimObject& o = g.objects[id];
      o.heading = 0.9f;
      o.altitude = 0.0f;
      o.cruise_altitude = 0.0f;
      o.order = sim::order::Hold{};
    }
    install(world, std::move(g));
    reset_dev_input(world);
    set_dev_camera(world, {.x = 120.0f,
                           .y = 0.0f,
                           .z = 120.0f,
                           .yaw = yaw,
                           .pitch = 0.5f,
                           .distance = 6.5f * r + 6.0f});
    dev.step += 1;
    dev.timer = 0.0f;
    return;
  }
  if (dev.timer > 1.6f) {
    const std::size_t place = ship_place(kind).value_or(0);
    // Pads to two digits, so place 7 becomes "07" and the files sort in the order of the places up
    // to 99.
    const std::string two = (place < 10 ? "0" : "") + std::to_string(place);
    shot(call, "_" + two + "_" + std::string(ship_identifier(kind)) + ".png");
    dev.step += 1;
    dev.timer = 0.0f;
  }
}

// --- The command card of a miner, a shipyard or a large shipyard.

void scene_baukarte(const SceneCall& call) {
  DevState& dev = call.dev;
  World& world = call.world;
  const std::optional<std::string> faction_word = dev_env_text("VANTORQUEL_DEVFACTION");
  // Comparing an empty optional with a text is simply false, so an unset variable, like an unknown
  // word, leaves faction 0.
  sim::Faction faction = 0;
  if (faction_word == "guardians") faction = 2;
  if (faction_word == "skarrniden") faction = 1;
  if (dev.step == 0) {
    if (!set_up_due(dev)) return;
    dev.step = 1;
    dev.timer = 0.0f;
    GameRes g = two_player_start(world, faction, 0, 5, 0);
    g.computers_active = false;
    g.players[0].money = 140.0f;
    g.messages.clear();
    const std::optional<std::string> select = dev_env_text("VANTORQUEL_DEVSELECT");
    // An unset variable or any other word goes to the miner branch, which leaves the selection
    // alone when there is no miner.
    if (select == "werft" || select == "dock") {
      const bool dock = select == "dock";
      const util::Vec2 p = g.starts.empty() ? util::Vec2{} : g.starts.front();
      // 45 units from the start toward the map centre; a start on the centre stays put.
      const util::Vec2 toward = sim::normalize_or_zero(p);
      // The vector points from the centre out to the start, so subtracting it moves inwards: a
      // start at (100, 0) puts the yard at (55, 0).
      const util::Vec2 at{p.x - 45.0f * toward.x, p.z - 45.0f * toward.z};
      const std::uint64_t yard = sim::spawn_finished_structure(
          g, dock ? sim::kKindLargeShipyard : sim::kKindShipyard, at.x, at.z);
      // Replaces the 140 set above and comes before the queue is filled, so anything production
      // charges is taken from this amount.
      g.players[0].money = 9000.0f;
      g.players[0].gas = 9000.0f;
      const std::array<sim::ObjectKind, 3> queue =
          dock ? std::array<sim::ObjectKind, 3>{sim::kKindRepair, sim::kKindShieldCruiser,
                                                sim::kKindBattlecruiser}
               : std::array<sim::ObjectKind, 3>{sim::kKindScout, sim::kKindInterceptor,
                                                sim::kKindFlakFrigate};
      for (const sim::ObjectKind k : queue) sim::enqueue_production(g, yard, k);
      select_only(g, yard);
    } else if (const std::optional<std::uint64_t> miner = first_miner(g)) {
      select_only(g, *miner);
    }
    install(world, std::move(g));
    reset_dev_input(world);
    return;
  }
  if (dev.step == 1) {
    if (dev.timer > 3.0f) {
      shot(call, "_baukarte.png");
      dev.step = 2;
      dev.timer = 0.0f;
    }
    return;
  }
  if (dev.timer > 1.0f) quit(call);
}

// --- The start of a campaign mission.

void scene_mission(const SceneCall& call) {
  DevState& dev = call.dev;
  World& world = call.world;
  if (dev.step == 0) {
    if (!set_up_due(dev)) return;
    dev.step = 1;
    // The default picks campaign 0 and mission 2, both counted from zero.
    const MissionPick pick =
        read_mission_pick(dev_env_text("VANTORQUEL_DEVMISSION").value_or("0,2"));
    const std::vector<campaign::CampaignDef> table = campaign::campaign_table();
    // Numbers that are too large are cut to the last index allowed, so "9,9" starts campaign 2,
    // mission 4. The at() below would throw if the table held fewer than three campaigns.
    const std::size_t c = std::min<std::uint64_t>(pick.campaign, 2);
    const std::uint64_t m = std::min<std::uint64_t>(pick.mission, 4);
    GameRes g = campaign::start_campaign_mission(table.at(c), m, "Testpilot", 77);
    const util::Vec2 start = g.starts.empty() ? util::Vec2{} : g.starts.front();
    install(world, std::move(g));
    // Places the camera once, through the camera state itself; no later frame of this scene sets
    // it again.
    input::start_camera_pose(world.resource<input::CamState>(), start.x, start.z);
    return;
  }
  if (dev.step == 1) {
    if (dev.timer > 7.0f) {
      shot(call, "_mission.png");
      dev.step = 2;
    }
    return;
  }
  if (dev.timer > 8.5f) quit(call);
}

// --- A map after five minutes of play: overview and rock walls.

void scene_gelaende(const SceneCall& call) {
  DevState& dev = call.dev;
  World& world = call.world;
  if (dev.step == 0) {
    if (!set_up_due(dev)) return;
    dev.step = 1;
    const std::string name = dev_env_text("VANTORQUEL_DEVMAP").value_or("Mauerring");
    const std::optional<maps::MapDef> named = maps::builtin_map_named(name);
    // An unknown map name is no error and falls back to index 14 of the built-in maps.
    const maps::MapDef map = named ? *named : maps::builtin_maps().at(14);
    const std::vector<PlayerSpec> players = {
        {"", 1, 0, 0}, {"", 1, 1, 1}, {"", 1, 2, 2}, {"", 1, 1, 3}};
    GameRes g = sim::new_game(players, ai_of(world), 4, map);
    // The five minutes are computed here in one frame, before the match is shown.
    play(g, 6000);
    install(world, std::move(g));
    return;
  }
  const sim::GameRes& game = world.resource<sim::GameRes>();
  if (dev.step == 1) {
    // The distance follows the map's size: a half size of 300 gives 615, the same value that is
    // used when the half size is 1 or less.
    const float h = game.half_size;
    set_dev_camera(world, {.x = 0.0f,
                           .y = 0.0f,
                           .z = 0.0f,
                           .yaw = 0.0f,
                           .pitch = 1.2f,
                           .distance = h > 1.0f ? 2.05f * h : 615.0f});
    if (dev.timer > 4.0f) {
      shot(call, "_gelaende1.png");
      // Goes straight to 3; no step 2 exists in this scene.
      dev.step = 3;
    }
    return;
  }
  // Aims at the middle of the first wall, from the frame after the overview picture. A map without
  // walls gets no new pose, but its second picture is taken all the same.
  if (!game.walls.empty()) {
    const sim::WallSegment& w = game.walls.front();
    set_dev_camera(world, {.x = (w.a.x + w.b.x) * 0.5f,
                           .y = 0.0f,
                           .z = (w.a.z + w.b.z) * 0.5f,
                           .yaw = 0.7f,
                           .pitch = 0.75f,
                           .distance = 110.0f});
  }
  if (dev.step == 3) {
    if (dev.timer > 6.0f) {
      shot(call, "_gelaende2.png");
      dev.step = 4;
    }
    return;
  }
  if (dev.timer > 7.5f) quit(call);
}

// --- A faction's line-up: every ship and structure, with the chat's test lines.

namespace {

struct LineupRow {
  float x, z;
  float distance;
  float pitch;
};

// The first three rows look along the ships at z 0, the last two along the structures at z 50, the
// z values used in lineup().
constexpr std::array<LineupRow, 5> kLineupRows = {{
    {-40.0f, 0.0f, 34.0f, 0.62f},
    {-8.0f, 0.0f, 42.0f, 0.62f},
    {40.0f, 0.0f, 70.0f, 0.6f},
    {-10.0f, 50.0f, 95.0f, 0.7f},
    {35.0f, 50.0f, 95.0f, 0.7f},
}};

// Any word other than the two named here gives faction 2, including a mistyped scene word.
sim::Faction lineup_faction(std::string_view word) {
  if (word == "menschen") return 0;
  if (word == "skarrniden") return 1;
  return 2;
}

GameRes lineup(World& world, sim::Faction u) {
  const std::vector<PlayerSpec> players = {{"", 0, u, 0}, {"", 1, 0, 1}};
  GameRes g = sim::new_game(players, ai_of(world), 7, builtin_map(0));
  g.computers_active = false;
  const sim::Faction own = g.players[0].faction;
  float x = -52.0f;
  // The width is added before and after each ship, so it acts as half of the ship's space. Widths
  // 3 and 5 would put the first two at x -49 and -41, which is 3 + 5 apart, and neighbours of any
  // size keep their distance.
  for (const sim::ObjectKind k : kShipOrder) {
    x += lineup_ship_width(k);
    const std::uint64_t id = sim::spawn_ship(g, 0, own, k, x, 0.0f);
    g.objects[id].heading = 0.6f;
    g.objects[id].order = sim::order::Hold{};
    x += lineup_ship_width(k);
  }
  x = -40.0f;
  constexpr std::array<sim::ObjectKind, 6> kStructures = {
      sim::kKindDefence,  sim::kKindSupply,   sim::kKindLab,
      sim::kKindMainBase, sim::kKindShipyard, sim::kKindLargeShipyard};
  for (const sim::ObjectKind k : kStructures) {
    x += lineup_structure_width(k);
    const std::uint64_t id = sim::spawn_structure(g, 0, own, k, x, 50.0f, true);
    if (k == sim::kKindLab) select_only(g, id);
    x += lineup_structure_width(k);
  }
  return g;
}

// Works on the installed match and the live settings, so it must run after install(). Replies are
// shown whether the command succeeded or not, with the colour telling them apart.
void chat_test(World& world) {
  chat::ChatState& chat = world.resource<chat::ChatState>();
  for (const std::string_view command : {"hilfe", "geld 500", "spawnx"}) {
    const chat::CommandResult r = chat::run_chat_command(
        command, world.resource<sim::GameRes>(), world.resource<settings::Settings>(), 0.0f, 0.0f);
    chat::push_chat_line(chat, r.reply, r.error ? chat::kErrorColour : chat::kNoticeColour);
  }
  chat::push_chat_text(chat, "Test: Hallo zusammen!", chat::kTextColour);
  chat.open = true;
  chat.input = "/spawn träger 2";
  chat.cursor = std::numeric_limits<std::size_t>::max();  // the end of the input
}

}  // namespace

void scene_lineup(const SceneCall& call) {
  DevState& dev = call.dev;
  World& world = call.world;
  if (dev.step == 0) {
    if (!set_up_due(dev)) return;
    dev.step = 1;
    install(world, lineup(world, lineup_faction(call.word)));
    reset_dev_input(world);
    // Comes after the input reset, so the reset cannot disturb the chat that is opened here.
    chat_test(world);
    return;
  }
  if (dev.step <= kLineupRows.size()) {
    const LineupRow& row = kLineupRows[dev.step - 1];
    set_dev_camera(world, {.x = row.x,
                           .y = 0.0f,
                           .z = row.z,
                           .yaw = 0.5f,
                           .pitch = row.pitch,
                           .distance = row.distance});
    // Five pictures at 3.0, 4.2, 5.4, 6.6 and 7.8 seconds, the same rhythm as in the model show.
    if (dev.timer > 1.2f * static_cast<float>(dev.step - 1) + 3.0f) {
      shot(call, numbered("g", dev.step));
      dev.step += 1;
    }
    return;
  }
  if (dev.timer > 10.5f) quit(call);
}

}  // namespace devshot
