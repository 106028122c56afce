#!/bin/sh
# A two-process loopback match: the host opens its lobby on a free port, the guest joins, and
# both must end with code 0, the guest's snapshot lines must all be among the host's, and the
# guest's miners must have moved toward the centre in both processes' reports.
# Usage: lan_check.sh VQ_LAN WORKDIR MINUTES PACE [EXTRA_MODE...]
set -u
tool=$1 work=$2 minutes=$3 pace=$4
shift 4
rm -rf "$work" && mkdir -p "$work" || exit 1
"$tool" host --port 0 --pace "$pace" --minutes "$minutes" > "$work/host.log" 2>&1 &
host=$!
port=
for i in $(seq 1 100); do
  port=$(sed -n 's/^lobby offen auf Port \([0-9]*\)$/\1/p' "$work/host.log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "host did not open its lobby"; cat "$work/host.log"; kill $host; exit 1; }
helpers=
for mode in "$@"; do
  "$tool" "$mode" 127.0.0.1 --port "$port" > "$work/$mode.log" 2>&1 &
  helpers="$helpers $!"
done
# Let the helpers hammer the lobby before the guest comes.
[ -n "$helpers" ] && sleep 1
"$tool" join 127.0.0.1 --port "$port" > "$work/guest.log" 2>&1
guest_rc=$?
wait $host
host_rc=$?
for h in $helpers; do wait "$h"; done
fail=0
[ $host_rc -eq 0 ] || { echo "host exit $host_rc"; fail=1; }
[ $guest_rc -eq 0 ] || { echo "guest exit $guest_rc"; fail=1; }
grep '^snapshot ' "$work/host.log" | sort > "$work/host.snap"
grep '^snapshot ' "$work/guest.log" | sort > "$work/guest.snap"
count=$(wc -l < "$work/guest.snap")
missing=$(comm -23 "$work/guest.snap" "$work/host.snap" | wc -l)
[ "$count" -ge 200 ] || { echo "only $count snapshots applied"; fail=1; }
[ "$missing" -eq 0 ] || { echo "$missing guest snapshots differ from the host's"; fail=1; }
# Distance of "Vec2(x, z)" on the first line matching $2 in file $1, squared.
dist() {
  sed -n "s/^$2.*Vec2(\(.*\), \(.*\))$/\1 \2/p" "$1" | head -n 1 | awk '{ print $1 * $1 + $2 * $2 }'
}
closer() {
  a=$(dist "$1" "$2") b=$(dist "$1" "$3")
  [ -n "$a" ] && [ -n "$b" ] && awk -v a="$a" -v b="$b" 'BEGIN { exit !(b < a) }'
}
closer "$work/guest.log" "befehl gesendet" "nach 5 s" || { echo "guest: miners did not move"; fail=1; }
closer "$work/host.log" "befehl empfangen" "nach 5 s" || { echo "host: miners did not move"; fail=1; }
grep -q '^ende t=' "$work/host.log" || { echo "host: no end line"; fail=1; }
grep -q '^ende t=' "$work/guest.log" || { echo "guest: no end line"; fail=1; }
if [ $fail -ne 0 ]; then
  tail -n 5 "$work/host.log" "$work/guest.log"
  exit 1
fi
echo "ok: $count snapshots, all equal"
