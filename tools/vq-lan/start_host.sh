# Starts the host of a check in the background with the given arguments after "host --port 0"
# and waits until its lobby is open: sets $host to its process and $port to its port, or ends
# the check. Sourced by the check scripts with $tool and $work set.
start_host() {
  "$tool" host --port 0 "$@" > "$work/host.log" 2>&1 &
  host=$!
  port=
  for i in $(seq 1 100); do
    port=$(sed -n 's/^lobby offen auf Port \([0-9]*\)$/\1/p' "$work/host.log")
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "host did not open its lobby"; cat "$work/host.log"; kill $host; exit 1; }
}
