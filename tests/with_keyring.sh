#!/usr/bin/env bash
# Runs a test inside a private D-Bus session (started by dbus-run-session)
# with a gnome-keyring daemon of its own: a fresh, unlocked keyring in a
# temporary home, so the test never reaches the desktop's own secret store.
#   dbus-run-session -- bash tests/with_keyring.sh TEST [ARGS...]
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
# The password only unlocks this throw-away keyring.
printf 'test-keyring' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
export OMBRIX_TEST_KEYRING=1
"$@"
