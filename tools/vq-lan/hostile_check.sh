#!/bin/sh
# A loopback match with a hostile client beside the real guest. What is checked does not depend
# on how busy the machine is; the frame times and the snapshot gaps are printed, and a time is
# only judged against the same run's own frames:
#   chat: a second seated guest floods chat from the match start. It must be told the host's
#         reason and disconnected, while the real guest keeps its seat and gets its snapshots;
#         the host's slowest frame (CPU time of its thread) while the flooder was seated may
#         take at most RATIO times its slowest one after, its memory stays under MEMORY_MB.
#   big:  twelve connections send 64 MiB frames without a Hello while the lobby is open: the
#         host must close every one of them before its frame is through, and its memory in the
#         lobby may rise by less than 100 MB.
#   idle: twenty-four silent connections reopen as soon as they are closed, for as long as the
#         host takes connections: the real guest must still get its lobby seat and play.
# Every scenario also checks what every match does (exit codes, equal snapshots, the guest's
# order). The sanitizer build's allocator holds more, so its memory limit can be given.
# Usage: hostile_check.sh VQ_LAN WORKDIR SCENARIO [MEMORY_MB [RATIO]]
set -u
tool=$1 work=$2 scenario=$3
memory_mb=${4:-300} ratio=${5:-4}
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
split=$(grep '^messung: cpu_max_alle_da_ms' "$work/host.log")
val() { echo "$m $split" | sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
gap=$(sed -n 's/^messung: snapshot_luecke_max_s=\([0-9.]*\)$/\1/p' "$work/guest.log")
joined=$(sed -n 's/^in der Lobby nach \([0-9.]*\) s$/\1/p' "$work/guest.log")
below() { [ -n "$1" ] && awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
echo "$m; $split; guest: gap ${gap:-?} s, seated after ${joined:-?} s"
case $scenario in
  chat)
    flood=$(val cpu_max_alle_da_ms) after=$(val cpu_max_danach_ms)
    [ -n "$after" ] && awk -v a="$after" 'BEGIN { exit !(a > 0) }' ||
      { echo "no frames after the flooder left"; fail=1; }
    below "$flood" "$(awk -v a="$after" -v r="$ratio" 'BEGIN { print a * r }')" ||
      { echo "host frames under the flood over $ratio times the later ones"; fail=1; }
    below "$(val rss_max_mb)" "$memory_mb" || { echo "host memory too high"; fail=1; }
    [ "$(val gaeste)" = 1 ] || { echo "not exactly the real guest seated at the end"; fail=1; }
    grep -q '^chat: Host: Zu viele Chatnachrichten' "$work/chat.log" || { echo "flooder not told"; fail=1; }
    grep -q 'vom Host getrennt' "$work/chat.log" || { echo "flooder not disconnected"; fail=1; }
    ;;
  big)
    rise=$(awk -v a="$(val rss_lobby_mb)" -v b="$(val rss_open_mb)" 'BEGIN { print a - b }')
    echo "lobby memory rise: $rise MB; $(grep '^big:' "$work/big.log")"
    below "$rise" 100 || { echo "unseated frames cost too much memory"; fail=1; }
    grep -Eq '^big: [0-9]+ MiB gesendet, ([1-9][0-9]*) von \1 Verbindungen abgewiesen$' \
      "$work/big.log" || { echo "not every big frame refused"; fail=1; }
    ;;
  idle)
    [ -n "$joined" ] || { echo "guest never seated"; fail=1; }
    grep -q '^idle: [1-9][0-9]* Verbindungen$' "$work/idle.log" || { echo "no crowd"; fail=1; }
    ;;
esac
if [ $fail -ne 0 ]; then
  tail -n 5 "$work/host.log" "$work/guest.log" "$work/$scenario.log"
  exit 1
fi
echo "ok: $scenario"
