# Starts the host of a check in the background with the given arguments after "host --port 0"
# and waits until its lobby is open: sets $host to its process and $port to its port, or ends
# the check. The wait lasts as long as the host runs (its start takes long on a busy machine
# under the sanitizers), bounded by the CTest time-out. Sourced by the check scripts with $tool
# and $work set.
start_host() {
  "$tool" host --port 0 "$@" > "$work/host.log" 2>&1 &
  host=$!
  port=
  while kill -0 $host 2>/dev/null; do
    port=$(sed -n 's/^lobby offen auf Port \([0-9]*\)$/\1/p' "$work/host.log")
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "host did not open its lobby"; cat "$work/host.log"; exit 1; }
}
