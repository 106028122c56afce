#!/bin/sh
# The tool's promises to the scripts that use it: the base address of a loopback server as its
# first line, and an end with code 0 once its standard input closes.
# Usage: fake_server_check.sh VQ_FAKE_SERVER WORKDIR
set -u
tool=$1 work=$2
rm -rf "$work" && mkdir -p "$work" || exit 1
mkfifo "$work/in" || exit 1
"$tool" < "$work/in" > "$work/out" 2>&1 &
server=$!
exec 3> "$work/in"
# Each wait lasts as long as the server runs (a start or an end can take long on a busy
# machine); one that never ends is stopped by the CTest time-out.
base=
while kill -0 $server 2>/dev/null; do
  base=$(sed -n '1s|^\(http://127\.0\.0\.1:[0-9][0-9]*\)$|\1|p' "$work/out")
  [ -n "$base" ] && break
  sleep 0.1
done
[ -n "$base" ] || { echo "no base address"; cat "$work/out"; exit 1; }
exec 3>&-
wait $server || { echo "exit $? after its input closed"; cat "$work/out"; exit 1; }
