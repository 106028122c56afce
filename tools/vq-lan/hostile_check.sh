#!/bin/sh
# A loopback match with a hostile client beside the real guest, and the host's limits:
#   chat: a second seated guest floods chat from the match start. It must be disconnected
#         with the host's reason, while the real guest keeps its seat and gets snapshots
#         without a gap over 2 s; host frames stay under 100 ms of CPU time (wall time on a
#         busy machine also counts the waits for a core), its memory under 300 MB.
#   big:  twelve connections send 64 MiB frames without a Hello while the lobby is open; the
#         host's memory in the lobby may rise by less than 100 MB.
#   idle: twenty-four silent connections reopen as soon as they are closed; the real guest
#         must get its lobby seat within 3 s.
# The limits of the chat check can be given for slower builds (the sanitizer build runs
# several times slower and its allocator holds more): frame CPU ms, memory MB, snapshot gap s.
# Usage: hostile_check.sh VQ_LAN WORKDIR SCENARIO [FRAME_MS MEMORY_MB GAP_S]
set -u
tool=$1 work=$2 scenario=$3
frame_ms=${4:-100} memory_mb=${5:-300} gap_s=${6:-2}
rm -rf "$work" && mkdir -p "$work" || exit 1
guests=1
[ "$scenario" = chat ] && guests=2
# The sanitizer's quarantine of freed memory would count as the host's own.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16"
export ASAN_OPTIONS
. "$(dirname "$0")/start_host.sh"
start_host --minutes 0.5 --guests $guests
"$tool" "$scenario" 127.0.0.1 --port "$port" > "$work/$scenario.log" 2>&1 &
helper=$!
case $scenario in
  big) wait $helper ;;     # the big frames are over before the guest comes
  *) sleep 2 ;;            # the flooder takes its seat, the crowd fills the places
esac
"$tool" join 127.0.0.1 --port "$port" > "$work/guest.log" 2>&1
guest_rc=$?
wait $host
host_rc=$?
wait $helper
fail=0
[ $host_rc -eq 0 ] || { echo "host exit $host_rc"; fail=1; }
[ $guest_rc -eq 0 ] || { echo "guest exit $guest_rc"; fail=1; }
min_snapshots=300
. "$(dirname "$0")/check_logs.sh"
m=$(grep '^messung: frame_max_ms' "$work/host.log")
val() { echo "$m" | sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
gap=$(sed -n 's/^messung: snapshot_luecke_max_s=\([0-9.]*\)$/\1/p' "$work/guest.log")
joined=$(sed -n 's/^in der Lobby nach \([0-9.]*\) s$/\1/p' "$work/guest.log")
below() { [ -n "$1" ] && awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
echo "$m; guest: gap ${gap:-?} s, seated after ${joined:-?} s"
case $scenario in
  chat)
    below "$(val frame_cpu_max_ms)" "$frame_ms" || { echo "host frame too long"; fail=1; }
    below "$(val rss_max_mb)" "$memory_mb" || { echo "host memory too high"; fail=1; }
    below "$gap" "$gap_s" || { echo "snapshot gap too long"; fail=1; }
    [ "$(val gaeste)" = 1 ] || { echo "not exactly the real guest seated at the end"; fail=1; }
    grep -q '^chat: Host: Zu viele Chatnachrichten' "$work/chat.log" || { echo "flooder not told"; fail=1; }
    grep -q 'vom Host getrennt' "$work/chat.log" || { echo "flooder not disconnected"; fail=1; }
    ;;
  big)
    rise=$(awk -v a="$(val rss_lobby_mb)" -v b="$(val rss_open_mb)" 'BEGIN { print a - b }')
    echo "lobby memory rise: $rise MB"
    below "$rise" 100 || { echo "unseated frames cost too much memory"; fail=1; }
    ;;
  idle)
    below "$joined" 3 || { echo "guest seated too late"; fail=1; }
    ;;
esac
if [ $fail -ne 0 ]; then
  tail -n 5 "$work/host.log" "$work/guest.log" "$work/$scenario.log"
  exit 1
fi
echo "ok: $scenario"
