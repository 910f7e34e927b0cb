#!/usr/bin/env bash
# Installs what is missing, builds the two programs and starts the demo: the
# mailbox program on a demo mailbox, served by a private Dovecot POP3 server
# and a private aiosmtpd SMTP server on free loopback ports, run as you. Mail
# sent through the demo SMTP server comes back to the demo mailbox. Both
# servers are stopped when the mailbox program ends.
#   scripts/start.sh           the demo, with the mailbox as the last run left it
#   scripts/start.sh --reset   the demo mailbox and data folder back to their first state
# The demo lives in build/demo (OMBRIX_DEMO names another folder).
set -euo pipefail
cd "$(dirname "$0")/.."

reset=()
for argument in "$@"; do
    case "$argument" in
        --reset) reset=(--reset) ;;
        *) echo "usage: scripts/start.sh [--reset]" >&2; exit 2 ;;
    esac
done

# Qt aborts without a display; say so in one line instead.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "start.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset): run it on a desktop, or under xvfb-run" >&2
    exit 1
fi
if [[ "${DISPLAY:-}" =~ ^:([0-9]+)(\.[0-9]+)?$ && ! -S /tmp/.X11-unix/X${BASH_REMATCH[1]} && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "start.sh: no X server answers on DISPLAY=$DISPLAY: run it on a desktop, or under xvfb-run" >&2
    exit 1
fi

scripts/install-deps.sh
scripts/build.sh programs
exec /usr/bin/python3 scripts/demo_servers.py run "${OMBRIX_DEMO:-build/demo}" "${reset[@]}" -- build/bin/POP3
