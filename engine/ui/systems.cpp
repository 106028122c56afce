/*
 * Mirrors interface entities of the world into a retained document, feeds it the window and
 * pointer, and turns its draw list into overlay quads. Two tables in UiContext, entity to node and
 * node to entity, join the world to the document; the layout system writes them and the other
 * systems look entities up through them. In a frame, interaction runs first, on the document as
 * the last layout left it; layout then takes over component changes, and the overlay step draws
 * last. Colours stay sRGB and glyph coordinates stay in atlas pixels until that step converts
 * them.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/render/components.hpp"
#include "engine/render/material.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/input.hpp"
#include "engine/window/window_resources.hpp"

namespace engine::ui {
namespace {

// Packs index and generation into one number, plus one so that 0 is free to mean no image: index
// 3, generation 2 gives 0x0000000300000003.
std::uint64_t image_key(AssetId id) {
  return id.valid() ? (std::uint64_t{id.index} << 32 | id.generation) + 1 : 0;
}

// Undoes image_key. The one is taken off before the halves are split, because adding it may have
// carried out of the generation into the index.
AssetId image_id(std::uint64_t key) {
  if (key == 0) return {};
  --key;
  return {static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key)};
}

// Alpha is coverage, not an sRGB-encoded component, so it passes through unchanged.
glm::vec4 linear(Color c) {
  return {srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b), c.a};
}

// The window's size and the pointer, when the app has a window.
void read_window(World& world) {
  UiWindow& ui = world.resource<UiWindow>();
  if (const PrimaryWindow* w = world.try_resource<PrimaryWindow>();
      w && w->physical_width > 0 && w->physical_height > 0) {
    // Reached only with a positive size; a window reporting zero leaves the last usable size and
    // scale factor in place.
    ui.width = static_cast<float>(w->physical_width);
    ui.height = static_cast<float>(w->physical_height);
    ui.scale_factor = w->scale_factor;
  }
  if (const Input* in = world.try_resource<Input>()) {
    ui.pointer.inside = in->cursor_inside;
    ui.pointer.x = in->cursor_x;
    ui.pointer.y = in->cursor_y;
    ui.pointer.left_down = in->mouse.pressed(MouseButton::Left);
    ui.pointer.left_pressed = in->mouse.just_pressed(MouseButton::Left);
  }
}

}  // namespace

bool InteractionChanges::contains(Entity e) const {
  return std::find(entities.begin(), entities.end(), e) != entities.end();
}

// The document is built from the other two objects, so fonts_ and atlas_ must stay declared before
// document_. Being on the heap, all three keep their addresses when the context is moved.
UiContext::UiContext(std::filesystem::path asset_root)
    : asset_root_(std::move(asset_root)),
      fonts_(std::make_unique<FontLibrary>()),
      atlas_(std::make_unique<GlyphAtlas>()),
      document_(std::make_unique<Document>(*fonts_, *atlas_)) {}

UiContext::UiContext(UiContext&&) noexcept = default;
UiContext& UiContext::operator=(UiContext&&) noexcept = default;
UiContext::~UiContext() = default;

FontLoad UiContext::font(const std::string& relative_path) {
  if (auto it = by_path_.find(relative_path); it != by_path_.end()) return {it->second, {}};
  FontLoad loaded = fonts_->load_file(asset_root_ / relative_path);
  // Only successful loads are remembered; a path that failed is tried again on the next call.
  if (loaded.font) by_path_.emplace(relative_path, *loaded.font);
  return loaded;
}

FontId UiContext::required_font(const std::string& relative_path) {
  FontLoad loaded = font(relative_path);
  if (!loaded.font) {
    std::fprintf(stderr, "%s: %s\n", relative_path.c_str(), loaded.error.c_str());
    std::abort();
  }
  return *loaded.font;
}

NodeId UiContext::node_of(Entity e) const {
  if (e.is_null() || e.index >= node_of_index_.size()) return kNoNode;
  const NodeId id = node_of_index_[e.index];
  // The index alone may belong to a later entity that reuses it, so the node counts only if the
  // reverse table names exactly this entity.
  return id != kNoNode && entity_of_node_[id] == e ? id : kNoNode;
}

Entity UiContext::entity_of(NodeId node) const {
  return node < entity_of_node_.size() ? entity_of_node_[node] : kNullEntity;
}

void ui_layout_system(World& world) {
  UiContext& ctx = world.resource<UiContext>();
  Document& doc = ctx.document();

  // Nodes whose entity is gone, or no longer a node. Their children stay: they are put back
  // under their parents below, or become roots.
  for (NodeId id = 0; id < ctx.entity_of_node_.size(); ++id) {
    const Entity e = ctx.entity_of_node_[id];
    if (e.is_null() || world.has<Node>(e)) continue;
    doc.set_children(id, {});
    doc.remove(id);
    ctx.entity_of_node_[id] = kNullEntity;
    // This sweep has to come before the query below: if a new entity reuses index 5 of a removed
    // one, slot 5 is emptied here and then filled for the newcomer. The other way round, its fresh
    // entry would be wiped.
    if (e.index < ctx.node_of_index_.size()) ctx.node_of_index_[e.index] = kNoNode;
  }

  const Assets<Image>* images = world.try_resource<Assets<Image>>();
  // Buttons without a state are collected here and get it after the loop, so that no component is
  // added while the query is being walked.
  std::vector<Entity> need_state;
  for (auto [e, node, bg, border, vis, z, pick, button, text, image] :
       world.query<Entity, const Node, Opt<const BackgroundColor>, Opt<const BorderColor>,
                   Opt<const Visibility>, Opt<const GlobalZIndex>, Opt<const Pickable>,
                   Opt<const Button>, Opt<const Text>, Opt<const ImageNode>>()) {
    NodeId id = ctx.node_of(e);
    if (id == kNoNode) {
      id = doc.create(node);
      // Ids and indices may skip values; the gaps are filled with null markers, which the later
      // passes and node_of treat as absent.
      if (ctx.entity_of_node_.size() <= id) ctx.entity_of_node_.resize(id + 1, kNullEntity);
      if (ctx.node_of_index_.size() <= e.index) ctx.node_of_index_.resize(e.index + 1, kNoNode);
      ctx.entity_of_node_[id] = e;
      ctx.node_of_index_[e.index] = id;
    } else {
      doc.set_style(id, node);
    }
    // Starts from the defaults on each run, so removing a component from an entity also removes
    // its effect.
    NodeLook look;
    if (bg) look.background = bg->color;
    if (border) look.border = border->colors;
    if (vis) look.visibility = *vis;
    if (z) look.global_z = z->z;
    if (pick) look.pickable = *pick;
    look.button = button != nullptr;
    doc.set_look(id, look);
    // Text wins over an image when an entity has both; with neither, content from an earlier run
    // is cleared.
    if (text) {
      doc.set_text(id, *text);
    } else if (image) {
      // The natural size stays 0 by 0 until the store holds the image; later runs pick the size
      // up.
      ImageContent content{image_key(image->image.id()), 0.0f, 0.0f, image->tint};
      if (images) {
        if (const Image* img = images->get(image->image)) {
          content.width = static_cast<float>(img->width);
          content.height = static_cast<float>(img->height);
        }
      }
      doc.set_image(id, content);
    } else {
      doc.clear_content(id);
    }
    if (button && !world.has<ButtonState>(e)) need_state.push_back(e);
  }
  for (Entity e : need_state) world.insert(e, ButtonState{});

  // The hierarchy, as the world holds it; entities without a Node are left out.
  for (NodeId id = 0; id < ctx.entity_of_node_.size(); ++id) {
    // A separate pass, because a child may come after its parent in the query and has a node id
    // only once that loop is done.
    const Entity e = ctx.entity_of_node_[id];
    if (e.is_null()) continue;
    ctx.scratch_.clear();
    for (Entity c : world.children(e)) {
      const NodeId cid = ctx.node_of(c);
      if (cid != kNoNode) ctx.scratch_.push_back(cid);
    }
    doc.set_children(id, ctx.scratch_);
  }

  const UiWindow& win = world.resource<UiWindow>();
  // The clamp covers the interface scale alone, before the display's factor: a value of 1.25 that
  // the clamp leaves as it is, on a display of factor 2, gives 2.5.
  const float scale = clamp_used_ui_scale(world.resource<UiScale>().value) * win.scale_factor;
  // On this return the ComputedNode components keep the values of the last pass.
  if (!doc.update_layout(win.width, win.height, scale)) return;
  const LayoutTree& tree = doc.tree();
  for (NodeId id = 0; id < ctx.entity_of_node_.size(); ++id) {
    const Entity e = ctx.entity_of_node_[id];
    if (e.is_null()) continue;
    const bool shown = tree.displayed(id);
    // Nodes not displayed get empty rectangles, so no outdated position stays behind.
    world.insert(e, ComputedNode{shown ? tree.rect(id) : Rect{},
                                 shown ? tree.content_rect(id) : Rect{}, shown});
  }
}

void ui_interaction_system(World& world) {
  read_window(world);
  UiContext& ctx = world.resource<UiContext>();
  InteractionChanges& changes = world.resource<InteractionChanges>();
  // The list covers a single run; readers must look at it before the next one.
  changes.entities.clear();
  const UiWindow& win = world.resource<UiWindow>();
  Document& doc = ctx.document();
  for (NodeId id : doc.update_interaction(win.pointer)) {
    const Entity e = ctx.entity_of(id);
    // An entity may have died since the last layout while its node is still in the document.
    if (!world.is_alive(e)) continue;
    world.insert(e, ButtonState{doc.interaction(id)});
    changes.entities.push_back(e);
  }
}

const std::vector<Quad>& ui_quads(World& world) {
  return world.resource<UiContext>().document().draw();
}

void ui_overlay_system(World& world) {
  Overlay* overlay = world.try_resource<Overlay>();
  Assets<Image>* images = world.try_resource<Assets<Image>>();
  if (!overlay || !images) return;
  UiContext& ctx = world.resource<UiContext>();
  const std::vector<Quad>& quads = ctx.document().draw();  // may add glyphs to the atlas

  // The atlas goes to the GPU as one-channel coverage, rewritten only when glyphs were added.
  GlyphAtlas& atlas = ctx.atlas();
  const Image* current = images->get(ctx.atlas_image_);
  // A missing image counts as resized, which also forces the quads below to be rebuilt.
  const bool resized = !current || current->width != static_cast<std::uint32_t>(atlas.width()) ||
                       current->height != static_cast<std::uint32_t>(atlas.height());
  if (resized || atlas.dirty_begin() != atlas.dirty_end()) {
    Image img;
    img.width = static_cast<std::uint32_t>(atlas.width());
    img.height = static_cast<std::uint32_t>(atlas.height());
    img.format = ImageFormat::R8Unorm;
    img.data = atlas.pixels();
    // An existing image is replaced under its old handle, so the atlas id in cached quads stays
    // valid.
    if (!current) {
      ctx.atlas_image_ = images->add(std::move(img));
    } else if (Image* target = images->get_mut(ctx.atlas_image_)) {
      *target = std::move(img);
    }
    atlas.clean();
  }

  // Glyph coordinates are divided by the atlas size, so a resize outdates the cached quads even
  // when the document has not changed: pixel 128 is 0.25 in an atlas 512 wide but 0.125 in one
  // 1024 wide.
  if (resized || ctx.overlay_generation_ != ctx.document().draw_generation()) {
    ctx.overlay_generation_ = ctx.document().draw_generation();
    const float aw = static_cast<float>(atlas.width()), ah = static_cast<float>(atlas.height());
    const AssetId atlas_id = ctx.atlas_image_.id();
    ctx.overlay_.clear();
    ctx.overlay_.reserve(quads.size());
    // An interface uses few colours: remember the last conversions.
    struct Converted {
      // A red of -1 lies outside the 0 to 1 range of colours, so an unused entry matches none of
      // them.
      Color in{-1.0f, 0.0f, 0.0f, 0.0f};
      glm::vec4 out{};
    };
    Converted recent[8];
    std::size_t next = 0;
    auto convert = [&](const Color& c) {
      for (const Converted& r : recent) {
        if (r.in == c) return r.out;
      }
      recent[next] = {c, linear(c)};
      const glm::vec4 out = recent[next].out;
      // The oldest entry goes first: the ninth different colour overwrites slot 0.
      next = (next + 1) % 8;
      return out;
    };
    for (const Quad& q : quads) {
      OverlayQuad o;
      o.rect = {q.x0, q.y0, q.x1, q.y1};
      o.color = convert(q.color);
      switch (q.texture) {
        case QuadTexture::Solid:
          o.uv = {0, 0, 1, 1};
          break;
        case QuadTexture::Glyphs:
          o.uv = {q.u0 / aw, q.v0 / ah, q.u1 / aw, q.v1 / ah};
          o.image = atlas_id;
          break;
        case QuadTexture::Image:
          // Passed on undivided, unlike the glyph coordinates, which are in atlas pixels.
          o.uv = {q.u0, q.v0, q.u1, q.v1};
          o.image = image_id(q.image);
          break;
      }
      ctx.overlay_.push_back(o);
    }
  }
  // Appends, keeping quads already in the overlay, and does so on each run, whether the cached
  // list was rebuilt or reused.
  overlay->quads.insert(overlay->quads.end(), ctx.overlay_.begin(), ctx.overlay_.end());
}

Entity picked_entity(World& world) {
  UiContext& ctx = world.resource<UiContext>();
  const PointerState& p = world.resource<UiWindow>().pointer;
  // Outside the window the stored coordinates say nothing about what is under the pointer, so they
  // are not tested.
  if (!p.inside) return kNullEntity;
  const auto node = ctx.document().pick(p.x, p.y);
  return node ? ctx.entity_of(*node) : kNullEntity;
}

bool pointer_over_ui(World& world) {
  const PointerState& p = world.resource<UiWindow>().pointer;
  return p.inside && world.resource<UiContext>().document().blocks_pointer(p.x, p.y);
}

void ui_plugin(App& app, const std::filesystem::path& asset_root) {
  // The systems fetch these resources without checking for them, so they have to exist before the
  // first run.
  app.insert_resource(UiContext(asset_root));
  app.init_resource<UiScale>();
  app.init_resource<UiWindow>();
  app.init_resource<InteractionChanges>();
  app.add_system(Schedule::PreUpdate, "ui_interaction", ui_interaction_system);
  // After the update systems, so that nodes they add or change are laid out before the overlay
  // step draws the same frame.
  app.add_system(Schedule::PostUpdate, "ui_layout", ui_layout_system);
  app.add_system(Schedule::Last, "ui_overlay", ui_overlay_system);
}

}  // namespace engine::ui
