// The model folder's layout, the file name of every model, the slot colours and the read-me.
#include <cmath>
#include <system_error>

#include "engine/platform/files.hpp"
#include "settings/data_dir.hpp"
#include "sim/kinds.hpp"
#include "stl/stl.hpp"

namespace stl {

namespace {

// The position is the faction number, and model_file_stem puts the key in front of every file
// name. Changing a key renames the files that belong to that faction.
constexpr std::array<std::string_view, 3> kFactionKeys = {"menschen", "skarrniden", "guardians"};

// Each search resumes behind the text just inserted, so a replacement that contains `from` is not
// replaced again. `from` must not be empty: an empty string is found at every position and the
// loop would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The kind words are fixed German words: capitals are ASCII or one of the three umlauts.
std::string lower_case_word(std::string_view word) {
  std::string out(word);
  // Both bytes of a UTF-8 umlaut lie outside A to Z, so this pass leaves them whole for the
  // two-byte replacements below.
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  replace_all(out, "\xC3\x84", "\xC3\xA4");  // Ä
  replace_all(out, "\xC3\x96", "\xC3\xB6");  // Ö
  replace_all(out, "\xC3\x9C", "\xC3\xBC");  // Ü
  return out;
}

struct SlotRgb {
  float r, g, b;
};

SlotRgb faction_colour(std::uint8_t faction) {
  switch (faction) {
    case 1:
      return {0.16f, 1.00f, 0.45f};
    case 2:
      return {0.16f, 0.62f, 1.00f};
    default:
      return {1.00f, 0.45f, 0.08f};
  }
}

// Slots 0, 1 and 6 have a tint per faction, 5 and 8 follow faction_colour, and the rest are alike
// for all factions. Slot 13 has no case of its own and takes the default.
SlotRgb slot_rgb(std::uint8_t faction, std::uint8_t slot) {
  switch (slot) {
    case 0:
      if (faction == 1) return {0.12f, 0.16f, 0.14f};
      if (faction == 2) return {0.60f, 0.55f, 0.48f};
      return {0.55f, 0.57f, 0.60f};
    case 1:
      if (faction == 1) return {0.22f, 0.28f, 0.20f};
      if (faction == 2) return {0.62f, 0.42f, 0.20f};
      return {0.62f, 0.25f, 0.12f};
    case 2:
      return {0.06f, 0.06f, 0.07f};
    case 3:
      return {0.78f, 0.76f, 0.72f};
    case 4:
      return {0.16f, 0.22f, 0.32f};
    case 5:
      return faction_colour(faction);
    case 6:
      if (faction == 1) return {0.70f, 1.00f, 0.20f};
      if (faction == 2) return {0.60f, 0.97f, 1.00f};
      return {0.60f, 0.85f, 1.00f};
    case 7:
      return {0.55f, 0.80f, 1.00f};
    case 8: {
      const SlotRgb c = faction_colour(faction);
      // Scaling all three channels alike keeps the hue and lowers the brightness: faction 2 gives
      // 0.072, 0.279, 0.45.
      return {0.45f * c.r, 0.45f * c.g, 0.45f * c.b};
    }
    case 9:
      return {1.00f, 0.85f, 0.55f};
    case 10:
      return {1.00f, 1.00f, 1.00f};
    case 11:
      return {1.00f, 0.95f, 0.30f};
    case 12:
      return {1.00f, 0.10f, 0.10f};
    default:
      return {0.10f, 1.00f, 0.20f};
  }
}

std::uint8_t five_bit(float c) {
  // Maps 0..1 to 0..31, rounded to the nearest step: 0.45 gives 13.95 and so 14. fmin holds larger
  // values at 31, and the clamp lifts negative ones to 0 before the narrowing cast.
  const float v = std::round(std::fmin(c, 1.0f) * 31.0f);
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace

std::filesystem::path model_folder() {
  return settings::data_dir() / "Modelle";
}

std::filesystem::path export_folder() {
  return model_folder() / "Export";
}

std::filesystem::path import_folder() {
  return model_folder() / "Import";
}

// Lower case comes first, so that only the small umlauts need an ASCII spelling here. With faction
// 0 the word "Träger" becomes "träger", then "traeger", and the result is "menschen_traeger.stl",
// extension included. A faction above 2 makes at() throw std::out_of_range.
std::string model_file_stem(std::uint8_t faction, std::uint8_t kind) {
  std::string word = lower_case_word(sim::kind_role_word(kind));
  replace_all(word, "\xC3\xA4", "ae");
  replace_all(word, "\xC3\xB6", "oe");
  replace_all(word, "\xC3\xBC", "ue");
  replace_all(word, "\xC3\x9F", "ss");
  replace_all(word, " ", "_");
  return std::string(kFactionKeys.at(faction)) + "_" + word + ".stl";
}

std::string export_header(std::uint8_t faction, std::uint8_t kind) {
  return "Vantorquel " + std::string(sim::faction_name(faction)) + " " +
         std::string(sim::kind_name(faction, kind));
}

Rgb5 slot_colour(std::uint8_t faction, std::uint8_t slot) {
  // Every triangle of an import asks for these: build the table once.
  static const std::array<std::array<Rgb5, 14>, 3> table = [] {
    std::array<std::array<Rgb5, 14>, 3> t{};
    for (std::uint8_t f = 0; f < 3; ++f) {
      for (std::uint8_t s = 0; s < 14; ++s) {
        const SlotRgb c = slot_rgb(f, s);
        t[f][s] = {five_bit(c.r), five_bit(c.g), five_bit(c.b)};
      }
    }
    return t;
  }();
  // at() throws std::out_of_range for a faction above 2 or a slot above 13.
  return table.at(faction).at(slot);
}

// Compares squared distances in 5-bit steps, which order the slots as true distances would,
// without a root. For faction 0 the colour (31, 14, 2) equals slot 5 exactly and gives distance 0.
std::uint8_t nearest_slot(std::uint8_t faction, Rgb5 colour) {
  std::uint8_t best = 0;
  int best_distance = 0;
  for (std::uint8_t slot = 0; slot < 14; ++slot) {
    const Rgb5 s = slot_colour(faction, slot);
    int distance = 0;
    for (int i = 0; i < 3; ++i) {
      const int d = int{s[i]} - int{colour[i]};
      distance += d * d;
    }
    // Slot 0 sets the first distance whatever it is; after that the strict comparison keeps the
    // earlier slot on a tie.
    if (slot == 0 || distance < best_distance) {
      best = slot;
      best_distance = distance;
    }
  }
  return best;
}

std::string model_readme_text() {
  // Some literals are split right after an umlaut or ß because a hex escape takes in every hex
  // digit that follows: unsplit, the "c" of "cken" would become part of the escape.
  static constexpr std::array<std::string_view, 12> kFixedLines = {
      "Vantorquel \xE2\x80\x93 eigene Modelle",
      "",
      "Export: Einstellungen \xE2\x86\x92 IMPORT / EXPORT \xE2\x86\x92 MODELLE EXPORTIEREN "
      "schreibt alle Modelle nach .\\Export.",
      "Import: Bearbeitete oder eigene STL-Dateien nach .\\Import legen und MODELLE IMPORTIEREN "
      "dr\xC3\xBC"
      "cken.",
      "Der Dateiname bestimmt, welches Modell ersetzt wird. Mit \"Eigene Modelle verwenden: "
      "Aus\" gelten wieder die Originale.",
      "",
      "Format: STL (bin\xC3\xA4r oder ASCII). 1 Einheit = 1 Spieleinheit, Z zeigt nach oben, "
      "der Bug nach \xE2\x88\x92Y.",
      "Farben im Attributfeld (VisCAM/SolidView) werden den Materialien zugeordnet, sonst wird "
      "alles Rumpfmaterial.",
      "Viel zu gro\xC3\x9F"
      "e oder zu kleine Modelle (z. B. in Millimetern) werden auf die Originalgr\xC3\xB6\xC3\x9F"
      "e gebracht.",
      "Importierte Modelle sind starr: bewegliche Teile und Blinklichter des Originals "
      "entfallen.",
      "",
      "G\xC3\xBCltige Dateinamen:",
  };
  std::string text;
  for (std::string_view line : kFixedLines) {
    text += line;
    text += "\r\n";
  }
  // The names come from model_file_stem itself, so the list cannot drift from the names in use.
  // Its key table has three entries, so the faction count must not exceed three.
  for (std::uint8_t faction = 0; faction < designs::kFactionCount; ++faction) {
    for (std::uint8_t kind = 0; kind < designs::kKindCount; ++kind) {
      text += "  ";
      text += model_file_stem(faction, kind);
      text += "   (";
      text += sim::kind_name(faction, kind);
      text += " \xE2\x80\x93 ";
      text += sim::kind_role_word(kind);
      text += ")\r\n";
    }
  }
  return text;
}

std::optional<std::string> write_model_readme() {
  // Missing parents are created too, which also makes the model folder that the read-me goes into.
  // A folder that already exists is no error. The first failure ends the function, so the export
  // folder may exist without the import folder.
  for (const std::filesystem::path& folder : {export_folder(), import_folder()}) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return error.message();
  }
  // The read-me is a courtesy: the folders are what the export and import need.
  (void)engine::platform::write_file_atomic(model_folder() / "LIESMICH.txt", model_readme_text());
  return std::nullopt;
}

}  // namespace stl
