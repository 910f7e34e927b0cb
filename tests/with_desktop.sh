#!/usr/bin/env bash
# Runs a test on a desktop of its own: an Xvfb display and, inside the private
# D-Bus session of dbus-run-session, the accessibility bus that screen readers
# use (started on demand by the session bus), with Qt's bridge to it on.
#   dbus-run-session -- bash tests/with_desktop.sh TEST [ARGS...]
set -euo pipefail
run=$(mktemp -d)
xvfb_pid=
cleanup() { [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$run"; }
trap cleanup EXIT
chmod 700 "$run"
export XDG_RUNTIME_DIR="$run"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$run/display" 2>"$run/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $run/display ]] && break
    sleep 0.1
done
[[ -s $run/display ]] || { echo "Xvfb did not start:"; cat "$run/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$run/display")"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
"$@"
