// Decodes protocol payloads for debugging and probing peers; not part of the game.
//
//   vq-wire decode     hexadecimal payload on standard input -> one line naming the message,
//                      or "verworfen"; exit 0 for a decoded message, 1 for a rejected one
//   vq-wire roundtrip  decodes, encodes again and prints the bytes as hexadecimal
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>

#include "net_proto/messages.hpp"
#include "util/hex.hpp"
#include "util/numfmt.hpp"

namespace {

using namespace net_proto;

// A peer's text on one line: control characters and quotes escaped.
std::string quoted(std::string_view s) {
  // The result always starts and ends with a quote. Quotes inside the text are escaped, so a
  // peer's name cannot end its field early or fake another one. Backslashes are escaped too, so a
  // literal \x0A in the text differs from an escaped line feed.
  std::string out = "\"";
  for (char c : s) {
    // Plain char may be signed. Without the cast a byte such as 0xC3 would be negative, pass the
    // test below 0x20 and be escaped. With it, bytes from 0x80 up go through unchanged and UTF-8
    // names stay readable.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '"' || c == '\\') {
      char buf[8];
      // A line feed becomes \x0A and a quote \x22: four characters and the terminator, which fit
      // in the buffer.
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string num(float v) {
  return util::shortest(v);
}
// Written without a space, so a point stays one word of the output line; the second number is z.
std::string point(util::Vec2 p) {
  return "(" + num(p.x) + "," + num(p.z) + ")";
}

// An empty list gives ids=[], and 3, 7 and 9 give ids=[3,7,9]: the comma goes before each element
// but the first.
std::string ids(const std::vector<std::uint64_t>& list) {
  std::string s = "ids=[";
  for (std::size_t i = 0; i < list.size(); ++i) s += (i ? "," : "") + std::to_string(list[i]);
  return s + "]";
}

// Merges the call operators of several lambdas into one overload set, from which std::visit picks
// by the type of the alternative held. The sets below have no catch-all, so a new alternative in
// the variant needs its own lambda before this compiles.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
// Deduces the base types from the lambdas in the braces, since their types have no names to write
// out.
template <class... F>
Overload(F...) -> Overload<F...>;

std::string describe_command(const sim::CommandRecord& c) {
  namespace cmd = sim::cmd;
  // Built once before the visit because every command prints its selection; the leading space
  // parts it from the command's name.
  const std::string sel = " " + ids(c.selection);
  return std::visit(
      Overload{
          [&](const cmd::Move& m) {
            return "Move" + sel + " point=" + point(m.point) +
                   " attack=" + std::to_string(m.attack);
          },
          [&](const cmd::Attack& m) {
            return "Attack" + sel + " target=" + std::to_string(m.target);
          },
          [&](const cmd::Mine& m) { return "Mine" + sel + " field=" + std::to_string(m.field); },
          [&](const cmd::MineNearest&) { return "MineNearest" + sel; },
          [&](const cmd::MineNear& m) { return "MineNear" + sel + " point=" + point(m.point); },
          [&](const cmd::Stop&) { return "Stop" + sel; },
          [&](const cmd::Hold&) { return "Hold" + sel; },
          [&](const cmd::Build& m) {
            return "Build" + sel + " kind=" + std::to_string(m.kind) + " point=" + point(m.point);
          },
          [&](const cmd::Produce& m) {
            return "Produce" + sel + " kind=" + std::to_string(m.kind);
          },
          [&](const cmd::CancelLast&) { return "CancelLast" + sel; },
          [&](const cmd::CancelSite&) { return "CancelSite" + sel; },
          [&](const cmd::Rally& m) {
            // A dash stands for a rally without a field, which keeps it apart from field=0.
            return "Rally" + sel + " point=" + point(m.point) +
                   " field=" + (m.field ? std::to_string(*m.field) : std::string("-"));
          },
          [&](const cmd::Construct& m) {
            return "Construct" + sel + " site=" + std::to_string(m.site);
          },
          [&](const cmd::Research& m) {
            return "Research" + sel + " type=" + std::to_string(m.topic);
          },
          [&](const cmd::Patrol& m) { return "Patrol" + sel + " point=" + point(m.point); },
      },
      c.payload);
}

std::string describe(const NetMessage& message) {
  // std::visit wants one return type from all the lambdas, hence the std::string around the bare
  // word for Bye.
  return std::visit(
      Overload{
          [](const msg::Hello& m) {
            return "Hello version=" + std::to_string(m.version) +
                   " faction=" + std::to_string(m.faction) + " name=" + quoted(m.name);
          },
          [](const msg::Start& m) {
            std::string s = "Start you=" + std::to_string(m.you) + " players=[";
            for (std::size_t i = 0; i < m.players.size(); ++i) {
              const msg::StartEntry& e = m.players[i];
              // The explicit std::string is needed because the separator and the bracket would
              // otherwise be two char pointers, which cannot be added.
              s += (i ? "," : "") + std::string("(") + quoted(e.name) +
                   " faction=" + std::to_string(e.faction) + " team=" + std::to_string(e.team) +
                   " computer=" + std::to_string(e.computer) + ")";
            }
            // Only the size of the map text is printed, which keeps the message on one short line.
            return s + "] map_bytes=" + std::to_string(m.map_text.size());
          },
          [](const msg::LobbyState& m) {
            // Indexed by the slot's kind, so the order matters: 0 prints open and 3 prints closed.
            static constexpr const char* kKinds[] = {"open", "player", "computer", "closed"};
            std::string s = "LobbyState you=" + std::to_string(m.you) + " slots=[";
            for (std::size_t i = 0; i < m.slots.size(); ++i) {
              const msg::LobbyEntry& e = m.slots[i];
              s += (i ? "," : "") + std::string("(") + kKinds[e.kind] + " " + quoted(e.name) +
                   " faction=" + std::to_string(e.faction) + " team=" + std::to_string(e.team) +
                   " random=" + std::to_string(e.random_faction) + ")";
            }
            return s + "] map=" + quoted(m.map_key);
          },
          [](const msg::SlotChoice& m) {
            return "SlotChoice faction=" + std::to_string(m.faction) +
                   " team=" + std::to_string(m.team);
          },
          [](const msg::Snapshot& m) {
            // The body is dereferenced unchecked, so a Snapshot handed to this function must carry
            // one.
            const SnapshotBody& b = *m.body;
            // The list may still hold dead objects, so both numbers are printed: five entries with
            // two dead give objects=5 alive=3.
            std::size_t alive = 0;
            for (const sim::SimObject& o : b.objects) alive += o.alive ? 1 : 0;
            return "Snapshot time=" + num(b.time) +
                   " result=" + (b.result ? std::to_string(*b.result) : std::string("-")) +
                   " players=" + std::to_string(b.players.size()) +
                   " objects=" + std::to_string(b.objects.size()) +
                   " alive=" + std::to_string(alive) +
                   " fields=" + std::to_string(b.fields.size()) +
                   " shots=" + std::to_string(b.shots.size()) +
                   " effects=" + std::to_string(b.effects.size()) +
                   " notices=" + std::to_string(b.notices.size());
          },
          [](const msg::Command& m) { return "Command " + describe_command(m.command); },
          [](const msg::Bye&) { return std::string("Bye"); },
          [](const msg::Chat& m) {
            return "Chat sender=" + quoted(m.sender) + " text=" + quoted(m.text);
          },
      },
      message);
}

int usage() {
  // Exit code 2 means that the call or the hexadecimal text was bad; 1 is kept for a payload the
  // decoder rejects, so scripts can tell the two apart.
  std::cerr << "Aufruf: vq-wire decode|roundtrip < Nutzdaten als Hexadezimalzahlen\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return usage();
  const std::string_view mode = argv[1];
  // Checked before standard input is read, so a mistyped mode fails at once instead of waiting for
  // input.
  if (mode != "decode" && mode != "roundtrip") return usage();
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. Stream buffer iterators skip no whitespace, so a trailing newline reaches the
  // hexadecimal parser as well.
  const std::string input((std::istreambuf_iterator<char>(std::cin)),
                          std::istreambuf_iterator<char>());
  const std::optional<Bytes> payload = util::parse_hex(input);
  if (!payload) {
    std::cerr << "vq-wire: keine gültige Hexadezimalfolge\n";
    return 2;
  }
  const std::optional<NetMessage> message = decode_net_message(*payload);
  // A rejection is a result of the probe, so it goes to standard output, unlike the usage and
  // input errors.
  if (!message) {
    std::cout << "verworfen\n";
    return 1;
  }
  if (mode == "decode") {
    std::cout << describe(*message) << "\n";
  } else {
    // Encodes from the decoded message, not from the input bytes. Nothing is compared here: the
    // caller sets the output against the input to find differences.
    std::cout << util::to_hex(encode_net_message(*message)) << "\n";
  }
  return 0;
}
