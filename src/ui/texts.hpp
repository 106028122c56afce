#pragma once
// Fixed texts of the menus that more than one place shows.
#include <array>
#include <string_view>

namespace ui {

// The help of the HUD and of the controls page (two blanks stand between the faction
// sentences of the fifth paragraph).
inline constexpr std::string_view kHelpText =
    "Ziel: Zerstöre alle Strukturen des Gegners.\n\nWirtschaft: Bergbauschiffe per Rechtsklick "
    "auf einen Asteroiden schicken – sie liefern an der Hauptbasis ab.\n\nBauen: Bergbauschiff "
    "wählen, Bau-Taste drücken, Platz anklicken (Umschalt = mehrfach). Menschen schweißen, "
    "Skarrniden opfern das Bergbauschiff (Gebäude günstiger und schneller), Guardians warpen das "
    "Gebäude sofort heran.\n\nWerft: Jäger, Fregatten, Torpedoboote (stark gegen große Schiffe), "
    "Kampfschiffe, Bomber. Großwerft: Reparaturschiffe, Schildkreuzer (schützen Schiffe in der "
    "Nähe), Träger, Schlachtschiffe.\n\nMenschen: Schilde laden sich auf.  Skarrniden: Hüllen "
    "heilen sich, große Schwärme.  Guardians: starke Schilde, Strahlenwaffen.\n\nKamera: "
    "Pfeiltasten / Bildschirmrand, Mausrad zoomen. Alle Tasten lassen sich unter OPTIONEN "
    "ändern.";

struct FactionText {
  std::string_view name;
  std::string_view motto;
  std::string_view description;  // with line breaks, as the faction card's source
};

inline constexpr std::array<FactionText, 3> kFactionTexts = {{
    {"Menschen", "Konkordat · Dominium · Liga",
     "Ausgewogene Flotte mit Lasern.\nSchilde laden sich außerhalb\ndes Kampfes wieder auf."},
    {"Skarrniden", "Der Schwarm",
     "Organische Schiffe, günstig\nund schnell. Hüllen heilen sich,\nTräger starten große "
     "Schwärme."},
    {"Guardians", "Die Wächter",
     "Uralte Konstrukte. Teuer, aber\nstarke Schilde, große Reichweite\nund Strahlenwaffen."},
}};

}  // namespace ui
