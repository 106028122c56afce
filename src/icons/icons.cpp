/*
 * Turns the drawn masks into white images and looks them up for the user interface. draw_icons
 * walks the list from pictogram_keys, draws each key, converts the mask and files the image handle
 * under that key. The lookups only read this map; kind_button_icon tries the thumbnail on every
 * call, so one filed later is found without further steps.
 */
#include "icons/icons.hpp"

#include <algorithm>
#include <cmath>

#include "util/mathf.hpp"

namespace icons {

std::vector<IconKey> pictogram_keys() {
  std::vector<IconKey> keys{IconKey::Attack(), IconKey::Stop(),   IconKey::Hold(),
                            IconKey::Mine(),   IconKey::Cancel(), IconKey::Patrol()};
  for (std::uint8_t k = 0; k < sim::kKindCount; ++k) keys.push_back(IconKey::Kind(k));
  for (std::uint8_t f = 0; f < sim::kFactionCount; ++f) keys.push_back(IconKey::Emblem(f));
  // The bound must match the number of ResearchIcon values, as the cast makes a key from each
  // number below it.
  for (std::uint8_t r = 0; r < 5; ++r) keys.push_back(IconKey::Research(ResearchIcon(r)));
  return keys;
}

engine::Image mask_image(const IconMask& mask) {
  engine::Image image;
  image.width = mask.size;
  image.height = mask.size;
  image.format = engine::ImageFormat::Rgba8Srgb;
  image.mip_levels = 1;
  image.data.resize(mask.values.size() * 4);
  for (std::size_t i = 0; i < mask.values.size(); ++i) {
    std::uint8_t* o = &image.data[4 * i];
    // The colour stays white even where alpha is 0, so filtering across an edge mixes in no dark
    // fringe. A coverage of 0.5 gives 127.5, stored as 127.
    o[0] = o[1] = o[2] = 255;
    o[3] = static_cast<std::uint8_t>(
        std::clamp(util::sat_cast<std::int32_t>(mask.values[i] * 255.0f), 0, 255));
  }
  return image;
}

Icons draw_icons(engine::Assets<engine::Image>& images) {
  Icons icons;
  for (const IconKey key : pictogram_keys()) {
    icons.images.insert_or_assign(key, images.add(mask_image(draw_icon(key))));
  }
  return icons;
}

engine::Handle<engine::Image> icon(const Icons& icons, IconKey key) {
  const auto it = icons.images.find(key);
  return it == icons.images.end() ? engine::Handle<engine::Image>{} : it->second;
}

KindIcon kind_button_icon(const Icons& icons, std::uint8_t faction, std::uint8_t kind) {
  const auto it = icons.images.find(IconKey::Thumb(faction, kind));
  if (it != icons.images.end()) return {it->second, true};
  return {icon(icons, IconKey::Kind(kind)), false};
}

ResearchIcon research_icon(sim::ResearchType type) {
  switch (type) {
    case 0:
    case 1:
    case 2:
    // Type 12 lies apart from the run 0 to 2 but shares its pictogram, while an unlisted number
    // such as 9 takes the default.
    case 12:
      return ResearchIcon::Weapons;
    case 3:
    case 4:
    case 5:
      return ResearchIcon::Shields;
    case 6:
      return ResearchIcon::Engine;
    case 7:
    case 8:
      return ResearchIcon::Unlock;
    default:
      return ResearchIcon::Special;
  }
}

std::string icon_name(IconKey key) {
  using Tag = IconKey::Tag;
  switch (key.tag) {
    case Tag::Kind:
      return "icon_kind_" + std::to_string(key.kind);
    case Tag::Attack:
      return "icon_attack";
    case Tag::Stop:
      return "icon_stop";
    case Tag::Hold:
      return "icon_hold";
    case Tag::Mine:
      return "icon_mine";
    case Tag::Cancel:
      return "icon_cancel";
    case Tag::Emblem:
      return "icon_emblem_" + std::to_string(key.faction);
    case Tag::Research: {
      static constexpr const char* kNames[] = {"weapons", "shields", "engine", "unlock", "special"};
      const auto r = static_cast<std::size_t>(key.research);
      // An enum value cast from a number above 4 would index past the table, hence the check.
      return std::string("icon_research_") + (r < 5 ? kNames[r] : "unknown");
    }
    case Tag::Patrol:
      return "icon_patrol";
    case Tag::Thumb:
      return "icon_thumb_" + std::to_string(key.faction) + "_" + std::to_string(key.kind);
  }
  return "icon";
}

}  // namespace icons
