#!/usr/bin/env bash
# Builds the game in Release and runs every developer scene once, writing all pictures into
# build/devshots/ ("<scene>_<picture>.png") for people to look at, with each run's standard
# output in "<scene>.txt". The scenes run offscreen (unless SDL_VIDEODRIVER says otherwise),
# several at once (DEVSHOTS_JOBS, default half the processors), each with data and home folders
# of its own, so the player's settings and models stay untouched. The LAN pairs use the fixed
# LAN port on loopback and run alone. DEVSHOTS_BUILD names another configured build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build="${DEVSHOTS_BUILD:-build/release}"
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target vantorquel vq-fake-server
build="$(cd "$build" && pwd)"
game="$build/bin/vantorquel"
fake_server="$build/bin/vq-fake-server"
out="$PWD/build/devshots"
rm -rf "$out"
mkdir -p "$out"
work="$(mktemp -d)"
server_pid=""
cleanup() {
  exec 3>&- || true
  [ -n "$server_pid" ] && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
jobs_max="${DEVSHOTS_JOBS:-$(($(nproc) / 2 > 0 ? $(nproc) / 2 : 1))}"

# scene NAME WORD|- [VAR=value ...]: one run; "-" is the default scene without a word.
scene() {
  local name="$1" word="$2"
  shift 2
  local home="$work/$name"
  mkdir -p "$home"
  local word_env=()
  [ "$word" != "-" ] && word_env=("VANTORQUEL_DEVSCENE=$word")
  local start=$SECONDS
  if env -u VANTORQUEL_SERVER APPDATA="$home" HOME="$home" USERPROFILE="$home" \
    VANTORQUEL_MANIFEST_DIR="$PWD" SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" \
    VANTORQUEL_DEVSHOT="$out/$name" VANTORQUEL_FPSLOG=1 "${word_env[@]}" "$@" \
    "$game" >"$out/$name.txt" 2>&1; then
    echo "$name: $((SECONDS - start)) s"
  else
    echo "$name: FEHLER nach $((SECONDS - start)) s (siehe $out/$name.txt)"
  fi
}

# Runs `scene` in the background, at most jobs_max at once.
queue() {
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
  scene "$@" &
}

queue standard -
for word in team vier acht feuer abbau klick schau bau nah baukarte mission gelaende \
  menschen skarrniden guardians menue gas karten stl hintergrund zurueck; do
  queue "$word" "$word"
done
queue baukarte-werft baukarte VANTORQUEL_DEVSELECT=werft
queue baukarte-dock baukarte VANTORQUEL_DEVSELECT=dock
wait

# The web server in miniature on loopback: the update dialog and the pair that meets online. It
# runs until its standard input closes.
mkfifo "$work/server.in"
"$fake_server" <"$work/server.in" >"$work/server.log" &
server_pid=$!
exec 3>"$work/server.in"
until [ -s "$work/server.log" ]; do sleep 0.1; done
server_url="$(head -n 1 "$work/server.log")"
scene updates updates VANTORQUEL_SERVER="$server_url"

# The LAN pair; the host also presses "MENÜ" during the match.
scene lanhost lanhost VANTORQUEL_DEVNETMENU=1 &
host=$!
scene lanclient lanclient &
wait "$host" $!
scene lanhost-online lanhost VANTORQUEL_DEVONLINE=1 VANTORQUEL_SERVER="$server_url" &
host=$!
scene lanclient-online lanclient VANTORQUEL_DEVJOIN=online VANTORQUEL_SERVER="$server_url" &
wait "$host" $!
grep -h "^TEST" "$out"/*.txt || true
echo "Bilder in $out"
