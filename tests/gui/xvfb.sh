#!/usr/bin/env bash
# Runs a command on a virtual screen of its own: starts Xvfb on a free display, runs the
# command with DISPLAY pointing there, and stops Xvfb again, whatever the command did.
set -u
command -v Xvfb >/dev/null || { echo "xvfb.sh: Xvfb is missing (scripts/setup.sh installs xvfb)"; exit 1; }
fdfile=$(mktemp)
exec 3>"$fdfile"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$fdfile"' EXIT
trap "exit 143" TERM INT
for _ in $(seq 1 100); do
  [ -s "$fdfile" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "xvfb.sh: Xvfb did not start"; exit 1; }
  sleep 0.1
done
display=$(tr -d '\n' <"$fdfile")
[ -n "$display" ] || { echo "xvfb.sh: Xvfb gave no display"; exit 1; }
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
