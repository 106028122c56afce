#pragma once
// The marker components of the interface's node trees and the look they share. The trees are
// spawned once at start-up; the per-frame systems find the nodes they rewrite only through
// these markers, never through stored entity ids.
#include <cstdint>

#include "engine/ui/document.hpp"

namespace ui {

// On every clickable node of the menu and the HUD; the action the button system performs.
enum class ButtonKind : std::uint8_t {
  CardSlot = 0,     // slot 0..19
  PickFaction = 1,  // faction 0..2
  CycleAi = 2,
  StartGame = 3,
  EndContinue = 4,
  ToggleHelp = 5,
  TogglePause = 6,
  HostLan = 7,
  SearchLan = 8,
  JoinFound = 9,  // found-games row
  Connect = 10,
  InternetToggle = 11,
  ResumeMatch = 12,
  LeaveCancel = 13,
  LeaveMatch = 14,
  LeaveNetwork = 15,
  OpenSettings = 16,
  SelectRow = 17,  // row 0..31
  ModelShow = 18,
  CycleMap = 19,
  MapEditor = 20,
  Updates = 21,
  GameMenu = 22,
  Tab = 23,  // tab 0..3
  Quit = 24,
  CycleSize = 25,
  PickMission = 26,  // campaign, mission
  StartMission = 27,
  SlotKindButton = 28,     // slot 0..7
  SlotFactionButton = 29,  // slot 0..7
  SlotTeamButton = 30,     // slot 0..7
};

struct UiButton {
  ButtonKind kind = ButtonKind::StartGame;
  std::uint64_t index = 0;   // the payload: slot, faction, tab, row, campaign
  std::uint64_t index2 = 0;  // the mission of PickMission
  friend bool operator==(const UiButton&, const UiButton&) = default;
};

// On containers whose display mode or colour the update system switches.
enum class NodeKind : std::uint8_t {
  HudRoot = 0,
  MenuRoot = 1,
  EndPanel = 2,
  ResumeEntry = 3,
  LeaveConfirm = 4,
  PauseOverlay = 5,
  HelpPanel = 6,
  DragBox = 7,
  HullFill = 8,
  ShieldFill = 9,
  PanelBars = 10,
  BarLayer = 11,
  LanBrowser = 12,
  HostOnly = 13,
  FactionCard = 14,  // faction; nothing switches it
  QueueSlot = 15,    // cell 0..4
  QueueFill = 16,    // cell 0..4
  RowGrid = 17,
  RowHullFill = 18,   // row 0..31
  SelectionRow = 19,  // row 0..31
  TabPage = 20,       // tab
  NoNetwork = 21,
  SlotList = 22,
  SlotRow = 23,    // slot 0..7
  SlotStrip = 24,  // slot 0..7
  MapChoice = 25,
  NetworkOnly = 26,
  ObjectiveBox = 27,
};

struct UiNode {
  NodeKind kind = NodeKind::MenuRoot;
  std::uint64_t index = 0;
  friend bool operator==(const UiNode&, const UiNode&) = default;
};

// On text nodes whose content the update system writes.
enum class TextKind : std::uint8_t {
  MoneyValue = 0,
  MoneyName = 1,
  SupplyValue = 2,
  SupplyName = 3,
  Clock = 4,
  MatchLine = 5,
  MessageLine = 6,
  PanelBody = 7,
  PanelTitle = 8,
  PanelSubtitle = 9,
  Tooltip = 10,
  CardLabel = 11,   // slot
  CardHotkey = 12,  // slot
  CardCost = 13,    // slot
  EndTitle = 14,
  EndStats = 15,
  AiLevel = 16,
  NetStatus = 17,
  AddressField = 18,
  FoundGame = 19,  // row
  InternetLabel = 20,
  InternetStatus = 21,
  UpdatesLabel = 22,
  ControlsLine = 23,
  GasValue = 24,
  GasName = 25,
  MapLabel = 26,
  VersionLine = 27,
  TabTitle = 28,
  TabText = 29,
  MapInfo = 30,
  StartCheck = 31,
  LeaveLabel = 32,
  SizeLabel = 33,
  Objective = 34,
  CampaignBlurb = 35,  // campaign
  MissionLabel = 36,   // campaign, mission
  MissionTitle = 37,
  MissionBriefing = 38,
  MissionFacts = 39,
  SlotNameText = 40,     // slot
  SlotKindText = 41,     // slot
  SlotFactionText = 42,  // slot
  SlotTeamText = 43,     // slot
};

struct UiText {
  TextKind kind = TextKind::TabTitle;
  std::uint64_t index = 0;
  std::uint64_t index2 = 0;
  friend bool operator==(const UiText&, const UiText&) = default;
};

// On image nodes of the HUD whose picture the update system sets.
enum class ImgKind : std::uint8_t { Portrait = 0, CardIcon = 1, QueueIcon = 2, RowIcon = 3 };

struct UiImg {
  ImgKind kind = ImgKind::Portrait;
  std::uint64_t index = 0;
  friend bool operator==(const UiImg&, const UiImg&) = default;
};

// An image that shows a faction's emblem (campaign cards, faction buttons).
struct CardEmblem {
  std::uint8_t faction = 0;
};

// The pool of unit bars: 160 slots with a shield, hull and progress track each.
inline constexpr std::uint8_t kBarHull = 0;
inline constexpr std::uint8_t kBarShield = 1;
inline constexpr std::uint8_t kBarProgress = 2;
inline constexpr std::uint64_t kBarSlots = 160;

struct BarSlot {
  std::uint64_t slot = 0;
};
struct BarTrack {
  std::uint64_t slot = 0;
  std::uint8_t kind = kBarHull;
};
struct BarFill {
  std::uint64_t slot = 0;
  std::uint8_t kind = kBarHull;
};

// The colours a button was spawned with; the hover and pressed looks are laid over them, or
// over the colours that the update system gives the button instead.
struct BaseLook {
  engine::ui::Color background;
  engine::ui::BorderColors border;
};

// --- The palette (sRGB) and the type sizes of every tree.

namespace palette {
using engine::ui::Color;
inline constexpr Color kAccent{1.0f, 0.54f, 0.12f, 1.0f};
inline constexpr Color kPanel{0.03f, 0.03f, 0.035f, 0.88f};
inline constexpr Color kText{0.91f, 0.89f, 0.84f, 1.0f};
inline constexpr Color kMuted{0.62f, 0.6f, 0.56f, 1.0f};
inline constexpr Color kInk{0.08f, 0.03f, 0.0f, 1.0f};
inline constexpr Color kWarm{1.0f, 0.85f, 0.5f, 1.0f};
inline constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// Colours of the live menu texts.
inline constexpr Color kOrange{1.0f, 0.54f, 0.12f, 1.0f};
inline constexpr Color kTextDim{0.62f, 0.6f, 0.56f, 1.0f};
inline constexpr Color kDoneGreen{0.55f, 0.95f, 0.6f, 1.0f};
inline constexpr Color kLocked{1.0f, 1.0f, 1.0f, 0.35f};

constexpr Color with_alpha(Color c, float a) {
  return {c.r, c.g, c.b, a};
}
}  // namespace palette

namespace type_size {
inline constexpr float k10 = 10.0f;
inline constexpr float k10_5 = 10.5f;
inline constexpr float k11_5 = 11.5f;
inline constexpr float k12 = 12.0f;
inline constexpr float k13 = 13.0f;
inline constexpr float k14 = 14.0f;
inline constexpr float k15 = 15.0f;
inline constexpr float k16 = 16.0f;
inline constexpr float k17 = 17.0f;
inline constexpr float k18 = 18.0f;
inline constexpr float k19 = 19.0f;
inline constexpr float k20 = 20.0f;
inline constexpr float k30 = 30.0f;
inline constexpr float k36 = 36.0f;
inline constexpr float k48 = 48.0f;
inline constexpr float k52 = 52.0f;
}  // namespace type_size

}  // namespace ui
