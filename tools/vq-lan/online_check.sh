#!/bin/sh
# A two-process match through the loopback fake web server: the host opens its lobby with the
# internet lobby switched on, the guest finds it in the internet list and joins through the
# relay. Besides the checks of a LAN match (both end with code 0, the guest's snapshots are
# the host's, its miners move), the server's log must show the room opened, the game announced
# under a 32-digit identity with the program's version, the list fetched, the guest joined,
# the exchanges carrying their token, and the announcement withdrawn once.
# Usage: online_check.sh VQ_LAN VQ_FAKE_SERVER WORKDIR MINUTES PACE
set -u
tool=$1 server=$2 work=$3 minutes=$4 pace=$5
rm -rf "$work" && mkdir -p "$work" || exit 1
mkfifo "$work/server.in" || exit 1
"$server" < "$work/server.in" > "$work/server.log" 2>&1 &
server_pid=$!
# The server runs while this end of its input stays open.
exec 3> "$work/server.in"
# Waits as long as the server runs: its start takes long on a busy machine.
base=
while kill -0 $server_pid 2>/dev/null; do
  base=$(head -n 1 "$work/server.log")
  [ -n "$base" ] && break
  sleep 0.1
done
[ -n "$base" ] || { echo "the fake server did not start"; exec 3>&-; exit 1; }
VANTORQUEL_SERVER=$base
export VANTORQUEL_SERVER
"$tool" host --port 0 --pace "$pace" --minutes "$minutes" --online > "$work/host.log" 2>&1 &
host=$!
"$tool" join-online > "$work/guest.log" 2>&1
guest_rc=$?
wait $host
host_rc=$?
exec 3>&-
wait $server_pid
fail=0
[ $host_rc -eq 0 ] || { echo "host exit $host_rc"; fail=1; }
[ $guest_rc -eq 0 ] || { echo "guest exit $guest_rc"; fail=1; }
# One snapshot per exchange at most: fewer than over the LAN, and fewer still on a busy machine.
min_snapshots=150
. "$(dirname "$0")/check_logs.sh"
log=$work/server.log
grep -q '^POST /api/relay.php?a=open ' "$log" || { echo "server: no room opened"; fail=1; }
grep -Eq '^POST /api/lobby.php .* a=host id=[0-9a-f]{32} .*version=0\.14\.2$' "$log" ||
  { echo "server: no announcement with identity and version"; fail=1; }
grep -q '^GET /api/lobby.php?a=list ' "$log" || { echo "server: no list fetched"; fail=1; }
grep -q '^POST /api/relay.php?a=join&' "$log" || { echo "server: no guest joined"; fail=1; }
exchanges=$(grep -c '^POST /api/relay.php?a=io&.*&peer=0 .*token=ja$' "$log")
untokened=$(grep '^POST /api/relay.php?a=io&' "$log" | grep -vc 'token=ja$')
[ "$exchanges" -ge 100 ] || { echo "server: only $exchanges host exchanges"; fail=1; }
[ "$untokened" -eq 0 ] || { echo "server: $untokened exchanges without token"; fail=1; }
closes=$(grep -c '^POST /api/lobby.php .* a=close ' "$log")
[ "$closes" -eq 1 ] || { echo "server: $closes withdrawals"; fail=1; }
if [ $fail -ne 0 ]; then
  tail -n 5 "$work/host.log" "$work/guest.log" "$log"
  exit 1
fi
echo "ok: $count snapshots, all equal; $exchanges host exchanges"
