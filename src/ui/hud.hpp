#pragma once
// The in-game side of the interface: the four layers spawned beside the menu, the texts and
// the panel that the update system shows during a match, the end of a match, the minimap and
// the unit bars. The text and picture builders are plain functions of the match so that they
// can be checked without a window.
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs/world.hpp"
#include "engine/render/scene.hpp"
#include "engine/ui/font.hpp"
#include "input/hud_strip.hpp"
#include "input/state.hpp"
#include "sim/game_res.hpp"
#include "ui/colors.hpp"
#include "ui/lists.hpp"
#include "ui/state.hpp"

namespace ui {

// --- Layers

// Spawns, in this order, the unit-bar pool, the HUD, the end panel and the leave
// confirmation (global z 40), all hidden. Needs `UiFonts`.
void build_hud_layers(engine::World& world);

inline constexpr std::size_t kCardSlots = 20;
// A command-card button, in logical pixels: its box, its border, the padding left of the icon
// and right of the texts (room for the hotkey letter in the upper corner), the icon and the gap
// after it. The label gets what is left; a longer one is drawn smaller (`card_label_size`).
inline constexpr float kCardButtonWidth = 160.0f;
inline constexpr float kCardButtonHeight = 40.0f;
inline constexpr float kCardBorder = 1.0f;
inline constexpr float kCardPadLeft = 6.0f;
inline constexpr float kCardPadRight = 14.0f;
inline constexpr float kCardIcon = 32.0f;
inline constexpr float kCardIconGap = 6.0f;
inline constexpr float kCardLabelWidth =
    kCardButtonWidth - 2.0f * kCardBorder - kCardPadLeft - kCardPadRight - kCardIcon - kCardIconGap;
inline constexpr float kCardLabelSize = 10.5f;
inline constexpr float kCardLabelSmallest = 7.0f;
inline constexpr float kCardCostSize = 10.0f;
inline constexpr std::size_t kPanelRows = 32;
inline constexpr std::size_t kQueueCells = 5;

// --- Colours

inline constexpr Rgb kOwnColor{0.31f, 1.0f, 0.54f};
inline constexpr Rgb kAllyColor{0.35f, 0.72f, 1.0f};
inline constexpr engine::ui::Color kWarningRed{1.0f, 0.35f, 0.3f, 1.0f};
inline constexpr engine::ui::Color kCostRed{1.0f, 0.4f, 0.35f, 1.0f};
inline constexpr engine::ui::Color kCostGold{1.0f, 0.82f, 0.48f, 1.0f};

// The player colour of every player index as the local player sees it, worked out once per
// repaint; owners beyond the list are asked of the match.
struct PlayerColours {
  const sim::MatchState* game = nullptr;
  std::vector<Rgb> by_player;
  explicit PlayerColours(const sim::MatchState& match);
  Rgb of(std::uint64_t owner) const;
};

// Green above 0.6, yellow above 0.3, else red.
engine::ui::Color hull_colour(float fraction);

// --- Texts of the match

// The local player as the HUD treats it: the match's index clamped to the last player.
std::uint64_t hud_player(const sim::MatchState& game);

// Whole seconds of `seconds` (0 below zero) as "{:02}:{:02}", minutes not wrapped.
std::string clock_text(float seconds);
// "{}/{}" with used and min(cap, 200), and whether it shows in warning red (used ≥ cap).
std::string supply_text(const sim::Player& player);
std::string match_line(const sim::MatchState& game, std::string_view settings_name);
// Title and objective line of the mission; empty without a mission.
std::string objective_text(const sim::MatchState& game);
// A decided match won by the local player's team; a match without a winner (255) is lost.
bool match_won(const sim::MatchState& game);
std::string end_title(const sim::MatchState& game);
std::string end_stats(const sim::MatchState& game);

// The newest message for the local player into the message line (4 s); every message of
// that player leaves the match, the others stay in order. The timer runs down by `dt`.
void take_player_message(sim::MatchState& game, UiState& state, float dt);

// --- Command card

// "{:.0}" money, " · {:.0} Gas", " · {}▲"; empty without a money cost.
std::string card_cost_text(const input::CardEntry& entry);
bool card_affordable(const input::CardEntry& entry, const sim::Player& player);
// The card cut or padded to exactly 20 positions (a blank is an empty position).
std::vector<input::CardEntry> card_slots_of(std::vector<input::CardEntry> card);
// The font size of a card label drawn at the interface scale `scale`: kCardLabelSize when the
// label fits kCardLabelWidth in at most two lines, else the largest size in quarter pixels
// below it at which it does, at least kCardLabelSmallest. A long single word such as
// "Belagerungstechnik" cannot wrap and would run under the hotkey letter.
float card_label_size(engine::ui::FontLibrary& fonts, engine::ui::FontId font,
                      std::string_view label, float scale);
// The font size of a card's cost line at the interface scale `scale`: kCardCostSize when the
// line fits kCardLabelWidth on one line, else the largest size in quarter pixels below it at
// which it does, at least kCardLabelSmallest. A dear unit's money, gas and supply side by side
// are wider than the room and would break the line.
float card_cost_size(engine::ui::FontLibrary& fonts, engine::ui::FontId font, std::string_view cost,
                     float scale);

// --- Selection panel

enum class PanelMode : std::uint8_t { Object, Group, Field, Overview };

struct PanelRecord {
  PanelMode mode = PanelMode::Overview;
  std::string title;
  std::string subtitle;
  std::string body;
  std::uint16_t portrait = 0;  // icon id
  float hull = 1.0f;
  float shield = 0.0f;
  bool bars = false;
  std::vector<QueueRow> queue;
  std::vector<std::uint64_t> rows;
};

PanelRecord panel_record(const sim::MatchState& game, std::optional<std::uint64_t> field);

// The one-line description of a kind that the panel shows under its values.
std::string_view role_text(std::uint8_t kind);

// --- End of a match

// Playing → Over on a result; a campaign mission won by the local team is recorded.
void phase_system(engine::World& world);

// --- The main camera as the minimap and the bars see it

struct CameraPose {
  glm::mat4 world_from_view{1.0f};
  engine::Perspective projection;
  glm::vec2 viewport{0.0f};  // logical pixels of the primary window
};

// The single main camera's pose with the primary window's logical size; none unless exactly
// one main camera and a window of some size exist.
std::optional<CameraPose> main_camera_pose(engine::World& world);

// --- Minimap

struct MinimapView {
  float yaw = 0.0f;
  float focus_x = 0.0f;
  float focus_z = 0.0f;
  // The ground points of the four corners of the strip between top bar and bottom panel,
  // none where the ray misses the ground (the focus stands in).
  std::array<std::optional<glm::vec2>, 4> corners;
};

inline constexpr std::size_t kMinimapBytes = 200 * 200 * 4;

// Where the pose's rays through the corners of the strip between the HUD's bars meet the ground.
MinimapView minimap_view(const CameraPose* pose, float yaw, float focus_x, float focus_z,
                         const input::HudStrip& strip);
// The whole picture, rows from the top, RGBA.
std::vector<std::uint8_t> paint_minimap(const sim::MatchState& game, const MinimapView& view);
void paint_minimap_into(const sim::MatchState& game, const MinimapView& view,
                        std::vector<std::uint8_t>& pixels);

void minimap_system(engine::World& world);

// --- Unit bars

struct BarRecord {
  bool has_progress = false;
  float progress = 0.0f;
  engine::ui::Color hull_colour;
  float shield = 0.0f;
  bool has_shield = false;
  engine::ui::Color shield_colour;
  float x = 0.0f, y = 0.0f;  // logical window pixels
  float width = 0.0f;
  float health = 0.0f;
};

inline constexpr std::size_t kMaxBars = 160;

// The bars of the objects whose anchor shows between the HUD's bars, with 4 interface pixels to
// spare at `ui_scale`.
void bar_records(const sim::MatchState& game, const CameraPose& pose, const input::HudStrip& strip,
                 float ui_scale, std::vector<BarRecord>& out);

void bars_system(engine::World& world);

// The in-game job of the update system: messages, drag box and every 0.12 s the card, the
// panel and the texts. Needs `icons::Icons`.
void hud_job(engine::World& world, float dt);

}  // namespace ui
