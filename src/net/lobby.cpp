/*
 * Decides whether the occupied slots can start a match, returning the refusal text or nothing.
 */
#include "net/lobby.hpp"

namespace net {

std::optional<std::string> check_lobby_start(const std::vector<LobbySlot>& slots) {
  const LobbySlot* first = nullptr;
  std::size_t count = 0;
  bool two_teams = false;
  for (const LobbySlot& slot : slots) {
    if (!occupied(slot)) continue;
    ++count;
    // Comparing with the first occupied slot is enough: teams 1, 1, 2 differ at the third.
    if (!first) {
      first = &slot;
    } else if (slot.team != first->team) {
      two_teams = true;
    }
  }
  if (count < 2) return "Mindestens ein Gegner wird gebraucht.";
  if (!two_teams) return "Alle Spieler sind im selben Team – mindestens zwei Teams nötig.";
  return std::nullopt;
}

}  // namespace net
