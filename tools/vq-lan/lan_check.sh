#!/bin/sh
# A two-process loopback match: the host opens its lobby on a free port, the guest joins, and
# both must end with code 0, the guest's snapshot lines must all be among the host's, and the
# guest's miners must have moved toward the centre in both processes' reports.
# Usage: lan_check.sh VQ_LAN WORKDIR MINUTES PACE [EXTRA_MODE...]
set -u
tool=$1 work=$2 minutes=$3 pace=$4
shift 4
rm -rf "$work" && mkdir -p "$work" || exit 1
. "$(dirname "$0")/start_host.sh"
start_host --pace "$pace" --minutes "$minutes"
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
. "$(dirname "$0")/check_logs.sh"
if [ $fail -ne 0 ]; then
  tail -n 5 "$work/host.log" "$work/guest.log"
  exit 1
fi
echo "ok: $count snapshots, all equal"
