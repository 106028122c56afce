# The checks of a two-process match, sourced by the check scripts with $work holding the host's
# and the guest's logs: the guest's snapshot lines must all be among the host's, and the guest's
# miners must have moved toward the centre in both processes' reports, from the moment each saw
# the order. Sets fail=1 on a fault.
grep '^snapshot ' "$work/host.log" | sort > "$work/host.snap"
grep '^snapshot ' "$work/guest.log" | sort > "$work/guest.snap"
count=$(wc -l < "$work/guest.snap")
missing=$(comm -23 "$work/guest.snap" "$work/host.snap" | wc -l)
[ "$count" -ge "${min_snapshots:-200}" ] || { echo "only $count snapshots applied"; fail=1; }
[ "$missing" -eq 0 ] || { echo "$missing guest snapshots differ from the host's"; fail=1; }
# Distance of "Vec2(x, z)" on the first line matching $2 in file $1, squared.
dist() {
  sed -n "s/^$2.*Vec2(\(.*\), \(.*\))$/\1 \2/p" "$1" | head -n 1 | awk '{ print $1 * $1 + $2 * $2 }'
}
closer() {
  a=$(dist "$1" "$2") b=$(dist "$1" "$3")
  [ -n "$a" ] && [ -n "$b" ] && awk -v a="$a" -v b="$b" 'BEGIN { exit !(b < a) }'
}
closer "$work/guest.log" "befehl angekommen" "nach 5 s" || { echo "guest: miners did not move"; fail=1; }
closer "$work/host.log" "befehl empfangen" "nach 5 s" || { echo "host: miners did not move"; fail=1; }
grep -q '^ende t=' "$work/host.log" || { echo "host: no end line"; fail=1; }
grep -q '^ende t=' "$work/guest.log" || { echo "guest: no end line"; fail=1; }
# Without a window every frame must drop its interface quads; a long match must not keep them.
for side in host guest; do
  quads=$(sed -n 's/^messung: overlay_quads_max=\([0-9]*\)$/\1/p' "$work/$side.log")
  [ -n "$quads" ] && [ "$quads" -le 20000 ] ||
    { echo "$side: interface quads of ${quads:-?} kept over the frames"; fail=1; }
done
