/*
 * Runs the update dialog as one pass per frame over two shared resources: UpdateUi with the
 * scanned packages, the status line and the restart countdown, and OnlineState with the web
 * workers' channels, the offer and the online line. setup_update_ui spawns the whole node tree
 * beforehand, and update_ui_system then takes worker results, runs the countdown, carries out
 * button presses and last refreshes texts and visibility, so a frame already shows what its own
 * clicks did. The nodes hold no package data: their markers carry a kind and a row number, which
 * is looked up in the package list while the dialog is open. Installing and restarting go through
 * UpdateProcess, so both can be replaced without touching the dialog.
 */
#include "updater/dialog.hpp"

#include <algorithm>

#include "engine/app/app.hpp"
#include "engine/platform/asset_root.hpp"
#include "engine/platform/process.hpp"
#include "engine/ui/ui.hpp"
#include "online/web.hpp"
#include "sim/game_res.hpp"
#include "updater/install.hpp"
#include "updater/online_check.hpp"
#include "util/numfmt.hpp"
#include "util/unicode.hpp"
#include "util/version.hpp"

namespace updater {

namespace ui = engine::ui;
namespace pf = engine::platform;
using engine::Entity;
using engine::World;

// The install step needs a lambda because install_update_package is overloaded: std::function
// cannot choose between overloads by name alone, and the call with one argument settles it.
UpdateProcess system_update_process() {
  return {[](const std::filesystem::path& zip) { return install_update_package(zip); },
          [] { return pf::startup_exe(); }, pf::process_args, pf::spawn_detached};
}

namespace {

// Returned by value, since the fallback is built on the spot. The lookup happens anew for each
// install and each restart, so a resource inserted late still takes effect.
UpdateProcess process_of(World& world) {
  const UpdateProcess* injected = world.try_resource<UpdateProcess>();
  return injected != nullptr ? *injected : system_update_process();
}

}  // namespace

// Serves finds and misses alike: three packages give "3 Update(s) gefunden." It replaces the whole
// list, so a row number held by a button means the new list's entry from here on, and the previous
// status text is lost.
void no_update_message(UpdateUi& dialog) {
  dialog.visible = true;
  dialog.packages = scan_update_packages();
  dialog.status = dialog.packages.empty()
                      ? "Keine neueren Update-Pakete gefunden."
                      : std::to_string(dialog.packages.size()) + " Update(s) gefunden.";
}

void open_update_dialog(World& world) {
  no_update_message(world.resource<UpdateUi>());
}

// Two lines, the second being the bare file name: version 1.2 with the notes "Neu" gives "Version
// 1.2 – Neu" above it. Without notes the dash goes too.
std::string entry_text(const UpdatePackage& package) {
  std::string text = "Version " + util::screen_text(package.version);
  if (!package.notes.empty()) text += " – " + util::screen_text(package.notes);
  text += "\n" + util::display_text(package.path.filename().native());
  return text;
}

// The server's address shows only until a check or a download has written its first status.
std::string online_line(const online::OnlineState& state) {
  if (!state.update_status.empty()) return state.update_status;
  return "Online-Updates: " + online::server_base_url();
}

namespace {

// Failure texts may quote addresses the server sent; long enough for those, short enough for
// one line of the dialog.
constexpr std::size_t kMaxErrorChars = 200;

}  // namespace

void take_update_results(online::OnlineState& state, UpdateUi& dialog) {
  if (state.update_check) {
    auto got = state.update_check->try_recv();
    if (got.status == pf::RecvStatus::Disconnected) {
      // A worker never ends without its message; should it, a new check may start.
      state.update_check.reset();
    } else if (got.value) {
      // The received value lives in `got`, so the channel can be dropped before the result is
      // read.
      state.update_check.reset();
      const online::UpdateCheckResult& r = *got.value;
      switch (r.kind) {
        case online::UpdateCheckResult::Kind::NoNewer:
          state.update_status =
              "Online: keine neuere Version als " + std::string(util::kProgramVersion) + ".";
          // An offer from an earlier check is withdrawn here, which also hides the download
          // button.
          state.update_offer.reset();
          state.update_hint.reset();
          break;
        // Offer and hint stay as they were: after a failed check, an update found earlier can
        // still be downloaded.
        case online::UpdateCheckResult::Kind::Failed:
          state.update_status = "Update-Server nicht erreichbar (" +
                                util::screen_text(r.error, kMaxErrorChars) + ").";
          break;
        case online::UpdateCheckResult::Kind::Offer:
          // Megabytes are counted as a million bytes: a size of 52400000 gives 52.4.
          state.update_status =
              "Online verfügbar: Version " + util::screen_text(r.offer.version) + " (" +
              util::fixed(static_cast<double>(r.offer.size) / 1e6, 1) + " MB)" +
              (r.offer.notes.empty() ? "" : " – " + util::screen_text(r.offer.notes));
          state.update_offer = r.offer;
          state.update_hint = r.offer.version;
          break;
      }
    }
  }
  // Comes after the check on purpose of order: when both have news in one call, the download's
  // text overwrites the one the check just wrote.
  if (state.update_download) {
    auto got = state.update_download->result.try_recv();
    if (!got.value) {
      if (got.status == pf::RecvStatus::Disconnected) {
        state.update_download.reset();
        return;
      }
      // The worker counts in tenths of a percent, so a stored 430 means 43. Relaxed order is
      // enough because the number is only displayed; the finished file arrives through the
      // channel, not through this counter.
      const double percent =
          state.update_download->progress->load(std::memory_order_relaxed) / 10.0;
      state.update_status = "Lade herunter … " + util::fixed(percent, 0) + " %";
      return;
    }
    // With the channel gone and the offer still set, a failed download makes the button available
    // again for another try.
    state.update_download.reset();
    const online::DownloadResult& r = *got.value;
    if (!r.path) {
      state.update_status =
          "Download fehlgeschlagen: " + util::screen_text(r.error, kMaxErrorChars);
      return;
    }
    state.update_status =
        "Heruntergeladen und geprüft: " + util::display_text(r.path->filename().native()) +
        ". Jetzt INSTALLIEREN drücken.";
    state.update_offer.reset();
    // Opens the dialog even if it was closed during the download. Outside the menu,
    // update_ui_system hides it again in the same frame.
    no_update_message(dialog);
  }
}

namespace {

constexpr ui::Color kPanel{0.03f, 0.03f, 0.035f, 0.97f};
constexpr ui::Color kPlain{0.03f, 0.03f, 0.035f, 0.95f};
constexpr ui::Color kAccentLabel{0.08f, 0.03f, 0.0f, 1.0f};
constexpr ui::Color kHelp{0.75f, 0.73f, 0.68f, 1.0f};
constexpr ui::Color kEntry{0.91f, 0.89f, 0.84f, 1.0f};
constexpr ui::Color kStatus{1.0f, 0.85f, 0.5f, 1.0f};
// Rows are built once for this many packages. A fifth one would be counted in the status line but
// have no row.
constexpr std::size_t kRows = 4;

// Always makes exactly one span, even for an empty text. set_text writes into that first span and
// skips a text without spans, so the placeholders must be made this way.
ui::Text text_of(const std::string& text, ui::FontId font, float size, ui::Color colour) {
  return ui::Text(ui::TextBlock{{ui::TextSpan{text, font, size, colour}}});
}

Entity child(World& world, Entity parent, ui::Style style) {
  const Entity e = world.spawn(ui::Node(style));
  world.set_parent(e, parent);
  return e;
}

ui::Style row(float gap) {
  ui::Style s;
  s.direction = ui::FlexDirection::Row;
  s.align_items = ui::AlignItems::Center;
  s.column_gap = ui::px(gap);
  return s;
}

// The text shown by `e`, written only when it differs, so the layout stays untouched.
void set_text(World& world, Entity e, const std::string& text) {
  ui::Text* t = world.get<ui::Text>(e);
  if (t == nullptr || t->spans.empty() || t->spans.front().text == text) return;
  t->spans.front().text = text;
}

// The exit is requested only after the new process has started. If the program's path or the start
// fails, the game keeps running and the status asks for a restart by hand.
void restart(World& world, UpdateUi& dialog) {
  const UpdateProcess restarter = process_of(world);
  std::string failure;
  auto exe = restarter.current_exe();
  if (!exe) {
    failure = exe.error().text;
  } else if (auto started = restarter.start(*exe, restarter.args(), pf::exe_dir()); !started) {
    failure = "Neustart fehlgeschlagen: " + started.error().text;
  } else {
    engine::request_exit(world);
    return;
  }
  dialog.status = failure + " – bitte das Spiel von Hand neu starten.";
}

void press(World& world, UpdateUi& dialog, online::OnlineState& state, const UBtn& button) {
  switch (button.kind) {
    case UBtn::Kind::Install: {
      // Rows without a package have buttons too, and a rescan handled earlier in the same frame
      // may have shortened the list. With two packages, indices 2 and 3 end here.
      if (button.index >= dialog.packages.size()) return;
      const UpdatePackage package = dialog.packages[button.index];
      const InstallResult result = process_of(world).install(package.path);
      if (result) {
        dialog.status = "Version " + util::screen_text(package.version) + " installiert (" +
                        std::to_string(*result) + " Dateien). Das Spiel startet neu …";
        dialog.restart_pending = true;
        // Leaves the success text on screen for a moment; update_ui_system counts this down and
        // then calls restart.
        dialog.restart_countdown = 1.5f;
      } else {
        dialog.status = "Installation fehlgeschlagen: " + result.error();
      }
      return;
    }
    case UBtn::Kind::Rescan:
      // The disk is searched at once, while the server's answer arrives in a later call of
      // take_update_results.
      no_update_message(dialog);
      spawn_update_check(state);
      return;
    case UBtn::Kind::Close:
      dialog.visible = false;
      return;
    case UBtn::Kind::OnlineCheck:
      spawn_update_check(state);
      return;
    case UBtn::Kind::Download:
      spawn_update_download(state);
      return;
  }
}

}  // namespace

// An accent button is filled with the accent colour and has a dark label; a plain one swaps this
// for a dark fill and an accent label. The action is stored as a component, which is how
// update_ui_system recognises the button, and Visibility is spawned along with it because the
// query there needs both.
Entity update_button(World& world, Entity parent, const std::string& label, UBtn action,
                     bool accent, ui::FontId bold, ui::Color accent_color) {
  ui::Style s;
  s.padding = ui::xy(ui::px(16), ui::px(8));
  s.border = ui::all(ui::px(1));
  s.justify_content = ui::Justify::Center;
  s.align_items = ui::AlignItems::Center;
  s.shrink = 0.0f;  // a label on one line; the texts beside it give way
  ui::Color border = accent_color;
  border.a = 0.7f;
  const Entity button =
      world.spawn(ui::Node(s), ui::Button{}, action, ui::BorderColor(border),
                  ui::BackgroundColor{accent ? accent_color : kPlain}, ui::Visibility::Inherited);
  world.set_parent(button, parent);
  ui::Text caption = text_of(label, bold, 14, accent ? kAccentLabel : accent_color);
  caption.wrap = false;
  const Entity text = world.spawn(ui::Node{}, std::move(caption));
  world.set_parent(text, button);
  return button;
}

void setup_update_ui(World& world) {
  ui::UiContext& ctx = world.resource<ui::UiContext>();
  // A missing bold font falls back to the regular one, and a missing regular font to id 0, so the
  // dialog is built either way.
  const ui::FontId regular = ctx.font("fonts/DejaVuSans.ttf").font.value_or(0);
  const ui::FontId bold = ctx.font("fonts/DejaVuSans-Bold.ttf").font.value_or(regular);

  ui::Style root_style;
  root_style.position = ui::PositionType::Absolute;
  root_style.width = ui::pct(100);
  root_style.height = ui::pct(100);
  root_style.justify_content = ui::Justify::Center;
  root_style.align_items = ui::AlignItems::Center;
  // Agrees with UpdateUi starting out invisible; update_ui_system switches it to Flex.
  root_style.display = ui::Display::None;
  const Entity root =
      world.spawn(ui::Node(root_style), URoot{}, ui::BackgroundColor{ui::color(0, 0, 0, 0.6f)},
                  ui::GlobalZIndex{55});

  ui::Style panel_style;
  panel_style.width = ui::px(760);
  panel_style.padding = ui::all(ui::px(24));
  panel_style.border = ui::all(ui::px(1));
  panel_style.direction = ui::FlexDirection::Column;
  panel_style.row_gap = ui::px(12);
  const Entity panel = child(world, root, panel_style);
  world.insert(panel, ui::BorderColor(kAccent), ui::BackgroundColor{kPanel});

  world.insert(child(world, panel, {}), text_of("UPDATES", bold, 28, kAccent));
  const std::string help = "Installierte Version: " + std::string(util::kProgramVersion) + " (" +
                           std::string(util::kPlatformWord) +
                           ")\nUpdate-Pakete „vantorquel-update-…zip“ in den Ordner „updates“ "
                           "neben dem Spiel oder in „Downloads“ legen.";
  world.insert(child(world, panel, {}), text_of(help, regular, 13, kHelp));

  const Entity online_row = child(world, panel, row(12));
  ui::Style online_text;
  // A width of its own, not one taken from the content, keeps the buttons in place while the text
  // beside them changes.
  online_text.width = ui::px(430);
  world.insert(child(world, online_row, online_text), text_of("", bold, 14, kAccent),
               UText{UText::Kind::Online, 0});
  update_button(world, online_row, "ONLINE SUCHEN", {UBtn::Kind::OnlineCheck, 0}, false, bold,
                kAccent);
  update_button(world, online_row, "HERUNTERLADEN", {UBtn::Kind::Download, 0}, true, bold, kAccent);

  // All rows exist from the start and none is spawned or removed later. With two packages, rows 0
  // and 1 are filled, while rows 2 and 3 get empty texts and hidden buttons.
  for (std::size_t i = 0; i < kRows; ++i) {
    const Entity package_row = child(world, panel, row(12));
    ui::Style entry;
    entry.width = ui::px(560);
    world.insert(child(world, package_row, entry), text_of("", regular, 14, kEntry),
                 UText{UText::Kind::Entry, i});
    update_button(world, package_row, "INSTALLIEREN", {UBtn::Kind::Install, i}, true, bold,
                  kAccent);
  }

  world.insert(child(world, panel, {}), text_of("", bold, 14, kStatus),
               UText{UText::Kind::Status, 0});

  ui::Style bottom = row(10);
  bottom.justify_content = ui::Justify::End;
  const Entity bottom_row = child(world, panel, bottom);
  update_button(world, bottom_row, "NEU SUCHEN", {UBtn::Kind::Rescan, 0}, false, bold, kAccent);
  update_button(world, bottom_row, "SCHLIESSEN", {UBtn::Kind::Close, 0}, false, bold, kAccent);
}

void update_ui_system(World& world) {
  UpdateUi& dialog = world.resource<UpdateUi>();
  online::OnlineState& state = world.resource<online::OnlineState>();
  // The web workers' results; the online module sits below this one and leaves them here.
  take_update_results(state, dialog);

  const sim::Phase* phase = world.try_resource<sim::Phase>();
  if (phase != nullptr && *phase != sim::Phase::Menu) dialog.visible = false;

  // Runs whether or not the dialog is visible, so closing it does not cancel the restart. A press
  // sets the countdown further down, so the first subtraction falls in the next frame: with frames
  // of 0.5 seconds, 1.5 reaches 0 in the third and the restart begins.
  if (dialog.restart_pending) {
    dialog.restart_countdown -= world.resource<engine::Time>().delta;
    if (dialog.restart_countdown <= 0.0f) {
      // Cleared first, so a failed restart is tried once and not again every frame.
      dialog.restart_pending = false;
      restart(world, dialog);
    }
  }

  if (dialog.visible) {
    // The actions are copied out before any of them runs, so press may change the world without
    // disturbing this walk or the component pointers.
    std::vector<UBtn> pressed;
    for (Entity e : world.resource<ui::InteractionChanges>().entities) {
      const ui::ButtonState* b = world.get<ui::ButtonState>(e);
      const UBtn* action = world.get<UBtn>(e);
      if (b != nullptr && action != nullptr && b->state == ui::Interaction::Pressed) {
        pressed.push_back(*action);
      }
    }
    for (const UBtn& b : pressed) {
      // Checked again for each press, since a close earlier in the same batch drops the ones after
      // it.
      if (dialog.visible) press(world, dialog, state, b);
    }
  }

  const ui::Display display = dialog.visible ? ui::Display::Flex : ui::Display::None;
  for (ui::Node& node : world.query<ui::Node, engine::With<URoot>>()) {
    if (node.display != display) node.display = display;
  }
  // Hidden nodes keep their old contents. The pass that shows the root also refreshes them below,
  // so stale text does not appear on opening.
  if (!dialog.visible) return;

  const std::string online = online_line(state);
  for (auto [e, marker] : world.query<Entity, const UText>()) {
    switch (marker.kind) {
      case UText::Kind::Entry:
        // The empty string clears a row left over from a longer list.
        set_text(world, e,
                 marker.index < dialog.packages.size() ? entry_text(dialog.packages[marker.index])
                                                       : std::string());
        break;
      case UText::Kind::Status:
        set_text(world, e, dialog.status);
        break;
      case UText::Kind::Online:
        set_text(world, e, online);
        break;
    }
  }
  // Needs an offer, no download under way and no restart ahead. Install buttons also vanish during
  // the countdown, so a second installation cannot be chosen after that frame.
  const bool can_download = state.update_offer && !state.update_download && !dialog.restart_pending;
  for (auto [action, visibility] : world.query<const UBtn, ui::Visibility>()) {
    bool shown = true;
    if (action.kind == UBtn::Kind::Install) {
      shown = action.index < dialog.packages.size() && !dialog.restart_pending;
    } else if (action.kind == UBtn::Kind::Download) {
      shown = can_download;
    }
    const ui::Visibility want = shown ? ui::Visibility::Inherited : ui::Visibility::Hidden;
    if (visibility != want) visibility = want;
  }
}

}  // namespace updater
