/*
 * Brings the HUD's nodes in line with the running match, found through their marker components.
 * hud_job drives it: the player message, the drag box and the hover looks are handled on each call
 * that finds a player, while cards, pictures, bars and texts are rebuilt about every 0.12 seconds.
 * A rebuild first computes the command card and the panel record, then hands them in one Rebuild
 * to the four writers. card_buttons leaves its colours in BaseLook, and hover_looks must run after
 * it to turn them into what is shown. The card texts are shrunk by measuring them until they fit
 * their button.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/ui/ui.hpp"
#include "icons/icons.hpp"
#include "settings/settings.hpp"
#include "sim/kinds.hpp"
#include "ui/hud.hpp"
#include "ui/input_link.hpp"
#include "ui/ui.hpp"
#include "util/numfmt.hpp"

namespace ui {
namespace {

using engine::World;
using engine::ui::BackgroundColor;
using engine::ui::BorderColor;
using engine::ui::Color;
using engine::ui::Display;
using engine::ui::ImageNode;
using engine::ui::Node;
using engine::ui::pct;
using engine::ui::px;
using engine::ui::Text;
using engine::ui::Visibility;
namespace pal = palette;

// Assigns only on a difference, so a repeated call with the same flag leaves the node untouched.
void show(Node& node, bool shown) {
  const Display want = shown ? Display::Flex : Display::None;
  if (node.display != want) node.display = want;
}

// Creates the first span when there is none, so after this call spans[0] exists; texts relies on
// that when it reads the font. Later spans are left as they are.
void write(Text& text, std::string_view content) {
  if (text.spans.empty()) text.spans.emplace_back();
  set_text_if_changed(text.spans[0].text, content);
}

// Colours only the first span and does nothing without one, so on a new node it has to follow
// write.
void paint(Text& text, Color c) {
  if (!text.spans.empty()) text.spans[0].color = c;
}

// The width of a fill in percent of its track: 0 to 100.
void fill_width(Node& node, float fraction) {
  // NaN is caught first because std::clamp would pass it through: its comparisons are all false. A
  // fraction of 0.25 gives 25 percent, 1.3 gives 100.
  const float f = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
  node.width = pct(f * 100.0f);
}

// The handle is replaced only when it differs; the tint is written each time, since the same
// picture can change between normal and dimmed.
void set_image(ImageNode& image, engine::Handle<engine::Image> handle, Color tint) {
  if (!(image.image == handle)) image.image = std::move(handle);
  image.tint = tint;
}

// "{:.0}" of the value rounded down.
std::string util_floor_text(float v) {
  // Formatting to no decimals alone would round 99.7 up to 100, an amount the player does not have
  // yet; with the floor it reads 99.
  return util::fixed(std::floor(v), 0);
}

// Encodes one code point as one to four bytes: the lead byte tells the length and each further
// byte carries six bits. U+20AC takes the three-byte branch and gives E2 82 AC. The argument has
// to be a valid code point, as nothing here checks it.
std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The image of an icon id: groups 0 to 2 are model thumbnails, 3 kind pictograms, 9 emblems,
// the rest order and research pictograms.
icons::IconKey icon_key(std::uint16_t id) {
  // The low byte is the group and the high byte the index within it: 0x0203 is group 3, index 2,
  // and so the pictogram of kind 2.
  const std::uint8_t group = id & 0xFF;
  const std::uint8_t index = id >> 8;
  switch (group) {
    case 0:
    case 1:
    case 2:
      return icons::IconKey::Thumb(group, index);
    case 3:
      return icons::IconKey::Kind(index);
    case 4:
      return icons::IconKey::Attack();
    case 5:
      return icons::IconKey::Stop();
    case 6:
      return icons::IconKey::Hold();
    case 7:
      return icons::IconKey::Mine();
    case 8:
      return icons::IconKey::Cancel();
    case 9:
      return icons::IconKey::Emblem(index);
    case 10:
      return icons::IconKey::Research(static_cast<icons::ResearchIcon>(index));
    default:
      // Group 11 and any higher one end here, so an id outside the known groups still yields a
      // key.
      return icons::IconKey::Patrol();
  }
}

// What one refresh needs, gathered once so that the writers work from the same data. It holds
// references to locals of hud_job and to the stored card, so it must not outlive that call, and
// the card must not be reassigned while it is in use. The faction is already limited to 0..2.
struct Rebuild {
  const sim::MatchState& game;
  const sim::Player& player;
  std::uint8_t faction;
  Color accent;
  const std::vector<input::CardEntry>& card;
  const PanelRecord& panel;
  const icons::Icons& store;
  engine::ui::FontLibrary* fonts;  // none: labels keep their size
  float scale;                     // interface scale times the window's
};

void card_buttons(World& w, const Rebuild& r) {
  for (auto [button, bg, border, vis, base] :
       w.query<const UiButton, BackgroundColor, BorderColor, Visibility, BaseLook>()) {
    // A slot beyond the end of the card keeps the look it had. A blank entry hides its button but
    // still takes up an index, so the entries after it stay in their places.
    if (button.kind != ButtonKind::CardSlot || button.index >= r.card.size()) continue;
    const input::CardEntry& e = r.card[button.index];
    if (e.blank) {
      vis = Visibility::Hidden;
      continue;
    }
    // Undoes the Hidden of an earlier blank entry, and leaves the button to follow its parent.
    vis = Visibility::Inherited;
    // The hover look of every frame is laid over these colours.
    base.background = e.active     ? pal::with_alpha(r.accent, 0.3f)
                      : e.disabled ? pal::with_alpha(pal::kWhite, 0.02f)
                                   : pal::with_alpha(pal::kWhite, 0.05f);
    // The border depends on disabled alone, while for the background active wins: an entry that is
    // both gets a 0.3 background with a faint 0.2 border.
    base.border = engine::ui::border_all(pal::with_alpha(r.accent, e.disabled ? 0.2f : 0.6f));
    bg.color = base.background;
    border.colors = base.border;
  }
}

// The hover and pressed looks of the HUD's buttons, every in-game frame.
void hover_looks(World& w) {
  // Starts from BaseLook and not from the colours on screen, so the effect does not build up from
  // frame to frame and disappears when the pointer leaves. A button without a ButtonState gets the
  // look for no interaction.
  for (auto [button, bg, border, base, interaction] :
       w.query<const UiButton, BackgroundColor, BorderColor, const BaseLook,
               engine::Opt<const engine::ui::ButtonState>>()) {
    const ButtonLook look =
        interaction_look({base.background, base.border},
                         interaction ? interaction->state : engine::ui::Interaction::None);
    bg.color = look.background;
    border.colors = look.border;
  }
}

// Sets picture and tint by marker. A marker with no entry behind it keeps its last picture;
// panel_nodes switches off the queue slots and selection rows past the end of their lists.
void images(World& w, const Rebuild& r) {
  const Color accent_tint = r.accent;
  for (auto [image, marker] : w.query<ImageNode, const UiImg>()) {
    switch (marker.kind) {
      case ImgKind::Portrait:
        set_image(image, icons::icon(r.store, icon_key(r.panel.portrait)), accent_tint);
        break;
      case ImgKind::CardIcon: {
        if (marker.index >= r.card.size() || r.card[marker.index].blank) break;
        const input::CardEntry& e = r.card[marker.index];
        const std::uint8_t group = e.icon & 0xFF;
        const std::uint8_t index = e.icon >> 8;
        const Color dimmed = pal::with_alpha(r.accent, e.disabled ? 0.3f : 1.0f);
        // Groups above 2 are plain pictograms in the accent colour. The lower groups go through
        // kind_button_icon, which also reports whether it found a thumbnail: that is tinted white
        // to keep its own colours, while a pictogram takes the accent.
        if (group > 2) {
          set_image(image, icons::icon(r.store, icon_key(e.icon)), dimmed);
          break;
        }
        icons::KindIcon k = icons::kind_button_icon(r.store, group, index);
        const Color thumb = e.disabled ? pal::with_alpha(pal::kWhite, 0.35f) : pal::kWhite;
        set_image(image, std::move(k.image), k.thumbnail ? thumb : dimmed);
        break;
      }
      case ImgKind::QueueIcon: {
        if (marker.index >= r.panel.queue.size()) break;
        const QueueRow& q = r.panel.queue[marker.index];
        // The head of the queue stays bright even while it is not producing; the waiting entries
        // fade to 0.55.
        const bool bright = marker.index == 0 || q.active;
        icons::KindIcon k = icons::kind_button_icon(r.store, r.faction, q.kind);
        const float alpha = bright ? 1.0f : 0.55f;
        set_image(image, std::move(k.image),
                  pal::with_alpha(k.thumbnail ? pal::kWhite : r.accent, alpha));
        break;
      }
      case ImgKind::RowIcon: {
        if (marker.index >= r.panel.rows.size()) break;
        // A row is an index into the object list. The panel record was built from this same match
        // earlier in the same hud_job call, so the two belong together.
        const std::uint8_t kind = r.game.objects[r.panel.rows[marker.index]].kind;
        set_image(image, icons::icon(r.store, icons::IconKey::Kind(kind)), accent_tint);
        break;
      }
    }
  }
}

// Hull as a fraction, 45 of 60 giving 0.75. A row past the end and an object with no maximum hull
// both give 0, which also avoids a division by zero.
float row_hull(const Rebuild& r, std::uint64_t row) {
  if (row >= r.panel.rows.size()) return 0.0f;
  const sim::SimObject& o = r.game.objects[r.panel.rows[row]];
  return o.max_hull > 0.0f ? o.hull / o.max_hull : 0.0f;
}

void panel_nodes(World& w, const Rebuild& r) {
  const PanelRecord& p = r.panel;
  // The grid is for two or more selected objects; with a single one, it and its rows stay hidden.
  const bool grid = p.rows.size() >= 2;
  for (auto [node, marker, bg] : w.query<Node, const UiNode, engine::Opt<BackgroundColor>>()) {
    switch (marker.kind) {
      case NodeKind::HullFill:
        fill_width(node, p.hull);
        if (bg) bg->color = hull_colour(p.hull);
        break;
      case NodeKind::ShieldFill:
        fill_width(node, p.shield);
        if (bg) bg->color = r.accent;
        break;
      case NodeKind::PanelBars:
        show(node, p.mode != PanelMode::Overview);
        break;
      case NodeKind::QueueSlot:
        show(node, marker.index < p.queue.size());
        break;
      case NodeKind::QueueFill: {
        // An empty cell is set to zero width, so no progress of an earlier queue remains. A queued
        // head that is not producing shows its progress in the warning colour.
        const bool exists = marker.index < p.queue.size();
        fill_width(node, exists ? p.queue[marker.index].progress : 0.0f);
        if (bg) bg->color = exists && p.queue[marker.index].active ? r.accent : kWarningRed;
        break;
      }
      case NodeKind::RowGrid:
        show(node, grid);
        break;
      case NodeKind::SelectionRow:
        show(node, grid && marker.index < p.rows.size());
        break;
      case NodeKind::RowHullFill: {
        const float h = row_hull(r, marker.index);
        fill_width(node, h);
        if (bg) {
          bg->color = marker.index < p.rows.size() ? hull_colour(h) : hull_colour(1.0f);
        }
        break;
      }
      default:
        break;
    }
  }
}

void texts(World& w, const Rebuild& r, UiState& state, std::string_view settings_name) {
  const sim::MatchState& game = r.game;
  const sim::Player& pl = r.player;
  const sim::FactionTraits& traits = sim::faction_traits(r.faction);
  // Indexed by the faction without a check here, which works because hud_job maps other values to
  // 0.
  static constexpr std::string_view kSupply[] = {"Flottenkapazität", "Schwarmgröße",
                                                 "Konstrukt-Limit"};
  for (auto [text, marker] : w.query<Text, const UiText>()) {
    switch (marker.kind) {
      case TextKind::MoneyValue:
        write(text, util_floor_text(pl.money));
        break;
      case TextKind::MoneyName:
        write(text, traits.money_word);
        break;
      case TextKind::GasValue:
        write(text, util_floor_text(pl.gas));
        break;
      case TextKind::GasName:
        write(text, traits.gas_word);
        break;
      case TextKind::SupplyValue:
        write(text, supply_text(pl));
        // A full supply already warns: 49 of 50 is in the accent colour, 50 of 50 in red.
        paint(text, pl.supply_used < pl.supply_cap ? r.accent : kWarningRed);
        break;
      case TextKind::SupplyName:
        write(text, kSupply[r.faction]);
        break;
      case TextKind::Clock:
        write(text, clock_text(game.time));
        break;
      case TextKind::MatchLine:
        write(text, match_line(game, settings_name));
        paint(text, r.accent);
        break;
      case TextKind::MessageLine:
        // The timer decides, not the text: a line left over in the state is blanked once its time
        // is up.
        write(text, state.message_timer > 0.0f ? std::string_view(state.message_line)
                                               : std::string_view());
        break;
      case TextKind::Tooltip:
        write(text, state.tooltip);
        break;
      case TextKind::Objective:
        write(text, objective_text(game));
        break;
      case TextKind::PanelTitle:
        write(text, r.panel.title);
        paint(text, r.accent);
        break;
      case TextKind::PanelSubtitle:
        write(text, r.panel.subtitle);
        break;
      case TextKind::PanelBody:
        write(text, r.panel.body);
        break;
      case TextKind::CardLabel:
      case TextKind::CardHotkey:
      case TextKind::CardCost: {
        // A missing and a blank entry both become null and then empty text, so nothing of the
        // previous selection's card stays behind.
        const input::CardEntry* e = marker.index < r.card.size() && !r.card[marker.index].blank
                                        ? &r.card[marker.index]
                                        : nullptr;
        if (marker.kind == TextKind::CardLabel) {
          write(text, e ? std::string_view(e->label) : std::string_view());
          if (e && r.fonts) {
            // Must come after write, which guarantees the span. The size is fitted anew because
            // another label can now stand in the same slot, and it is assigned only if it changed.
            const float size = card_label_size(*r.fonts, text.spans[0].font, e->label, r.scale);
            if (text.spans[0].size != size) text.spans[0].size = size;
          }
        } else if (marker.kind == TextKind::CardHotkey) {
          write(text, e ? utf8(e->hotkey) : std::string());
          paint(text, r.accent);
        } else {
          const std::string cost = e ? card_cost_text(*e) : std::string();
          write(text, cost);
          paint(text, e && !card_affordable(*e, pl) ? kCostRed : kCostGold);
          if (!cost.empty() && r.fonts) {
            const float size = card_cost_size(*r.fonts, text.spans[0].font, cost, r.scale);
            if (text.spans[0].size != size) text.spans[0].size = size;
          }
        }
        break;
      }
      case TextKind::EndTitle:
        write(text, end_title(game));
        paint(text, r.accent);
        break;
      case TextKind::EndStats:
        write(text, end_stats(game));
        break;
      default:
        break;
    }
  }
}

// Turns the two drag corners into a rectangle for any drag direction. From (100, 200) to (40, 260)
// at scale 2 it gives left 20, top 100, width 30 and height 30; the division is needed because
// node positions are scaled up again when drawn.
void drag_box(World& w, const input::InputState* input, float scale) {
  bool shown = false;
  float left = 0, top = 0, width = 0, height = 0;
  if (input && input->drag_start) {
    const float dx = input->drag_current.x - input->drag_start->x;
    const float dy = input->drag_current.y - input->drag_start->y;
    // Measured before the scale is divided out. A pointer that moved by (3, 4) has gone 5 and
    // shows no box, so a slightly shaky click does not make one flash up.
    if (std::sqrt(dx * dx + dy * dy) > 6.0f) {
      shown = true;
      left = std::min(input->drag_start->x, input->drag_current.x) / scale;
      top = std::min(input->drag_start->y, input->drag_current.y) / scale;
      width = std::abs(dx) / scale;
      height = std::abs(dy) / scale;
    }
  }
  for (auto [node, marker] : w.query<Node, const UiNode>()) {
    if (marker.kind != NodeKind::DragBox) continue;
    show(node, shown);
    if (shown) {
      node.inset.left = px(left);
      node.inset.top = px(top);
      node.width = px(width);
      node.height = px(height);
    }
  }
}

}  // namespace

namespace {

// The largest size in quarter pixels from `largest` down to kCardLabelSmallest at which `text`
// fits a card's label room in at most `lines` lines.
float card_text_size(engine::ui::FontLibrary& fonts, engine::ui::FontId font, std::string_view text,
                     float scale, float largest, int lines) {
  // Text is shaped at the full scale, so the room has to be scaled as well before the two are
  // compared.
  const float room = kCardLabelWidth * scale;
  const auto shaped = [&](float size) {
    const engine::ui::TextBlock block{{engine::ui::TextSpan{std::string(text), font, size}}};
    return engine::ui::shape_text(fonts, block, scale);
  };
  const auto fits = [&](const engine::ui::ShapedText& shaped_text, float size) {
    const engine::ui::Size wrapped = engine::ui::measure_text(shaped_text, room);
    const float most = float(lines) * engine::ui::kLineHeightFactor * size * scale;
    // The width test catches a single word too long for the room, which wrapping cannot help; the
    // height test limits the number of lines. The 0.01 absorbs rounding in the float sums.
    return wrapped.w <= room && wrapped.h <= most + 0.01f;
  };
  const engine::ui::ShapedText full = shaped(largest);
  if (fits(full, largest)) return largest;
  // Advances are not hinted, so widths grow in proportion to the size: start about where the
  // widest word (on one line: the whole line) just fits, then step down.
  const float widest =
      engine::ui::measure_text(full, lines == 1 ? std::numeric_limits<float>::infinity() : 0.0f).w;
  float size = largest;
  // Rounds down to a quarter pixel: with a largest size of 12, a room of 60 and a widest word of
  // 70, the quotient 41.14 becomes 41 and the start size 10.25.
  if (widest > room) size = std::floor(4.0f * largest * room / widest) / 4.0f;
  // Each step shapes the text again, hence the close start. If no size fits, or the start is
  // already at or below the minimum, the smallest size is returned even though the text may
  // overflow.
  for (; size > kCardLabelSmallest; size -= 0.25f) {
    if (fits(shaped(size), size)) return size;
  }
  return kCardLabelSmallest;
}

}  // namespace

// Allows two lines, so a label of several words can wrap before it has to shrink.
float card_label_size(engine::ui::FontLibrary& fonts, engine::ui::FontId font,
                      std::string_view label, float scale) {
  return card_text_size(fonts, font, label, scale, kCardLabelSize, 2);
}

// Allows one line, so the whole cost text has to fit side by side and its full width sets the
// first size tried.
float card_cost_size(engine::ui::FontLibrary& fonts, engine::ui::FontId font, std::string_view cost,
                     float scale) {
  return card_text_size(fonts, font, cost, scale, kCardCostSize, 1);
}

void hud_job(World& w, float dt) {
  sim::GameRes& game = w.resource<sim::GameRes>();
  UiState& state = w.resource<UiState>();
  // Without players there is no entry to index below, so the HUD keeps its last state.
  if (game.players.empty()) return;
  const std::uint64_t local = hud_player(game);
  // Runs on each frame because it takes the time step, and before texts so that a refresh shows
  // the current message.
  take_player_message(game, state, dt);
  const sim::Player& player = game.players[local];
  const std::uint8_t faction = player.faction < 3 ? player.faction : 0;
  const Color accent = ui_color(faction_color(faction));
  const input::InputState* input = w.try_resource<input::InputState>();
  const engine::ui::UiScale* scale = w.try_resource<engine::ui::UiScale>();
  // A missing, zero or negative scale counts as 1, since drag_box divides by it.
  const float s = scale && scale->value > 0.0f ? scale->value : 1.0f;
  // Placed ahead of the timer so that the box follows the pointer on every frame, not in steps of
  // 0.12 seconds.
  drag_box(w, input, s);

  state.hud_refresh_timer -= dt;
  if (state.hud_refresh_timer > 0.0f) {
    hover_looks(w);
    return;
  }
  // Set afresh, not added to, so one long frame causes a single refresh and no backlog. With
  // frames of 16 ms, the eighth one refreshes.
  state.hud_refresh_timer = 0.12f;

  static const input::InputState kNoInput{};
  // Stored before the Rebuild is made, because that refers to the stored vector and not to a copy.
  state.card_slots = card_slots_of(hud_command_card(game, input ? *input : kNoInput));
  const PanelRecord panel = panel_record(game, input ? input->selected_field : std::nullopt);
  // Kept beyond this call in the order in which the selection row markers count.
  state.panel_rows = panel.rows;
  const settings::Settings* settings = w.try_resource<settings::Settings>();
  engine::ui::UiContext* ui = w.try_resource<engine::ui::UiContext>();
  const engine::ui::UiWindow* window = w.try_resource<engine::ui::UiWindow>();
  const Rebuild r{game,
                  player,
                  faction,
                  accent,
                  state.card_slots,
                  panel,
                  w.resource<icons::Icons>(),
                  ui ? &ui->fonts() : nullptr,
                  engine::ui::clamp_used_ui_scale(s) * (window ? window->scale_factor : 1.0f)};
  card_buttons(w, r);
  images(w, r);
  panel_nodes(w, r);
  texts(w, r, state, settings ? std::string_view(settings->name) : std::string_view());
  // card_buttons has just put the plain colours back; without this pass a hovered button would
  // lose its highlight for one frame at each refresh.
  hover_looks(w);
}

}  // namespace ui
