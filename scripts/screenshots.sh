#!/usr/bin/env bash
# Takes the README's screenshots again from the demo, under a private Xvfb:
# docs/mailbox.png (the mailbox window reading a Japanese mail), docs/reply.png
# (the reply window) and docs/sending.png (the sending window).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --screenshots
scripts/build.sh
cmake --build build --target demo_screenshots

# Xvfb picks a free display number and writes it out.
display_file=$(mktemp)
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$display_file" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 100); do
    [[ -s "$display_file" ]] && break
    sleep 0.1
done
[[ -s "$display_file" ]] || { echo "screenshots.sh: Xvfb did not start" >&2; exit 1; }

demo=$(mktemp -d)
chmod 755 "$demo"  # run by root, the demo mailbox belongs to "nobody", who must reach it
trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$display_file"; rm -rf "$demo"' EXIT
DISPLAY=":$(head -n1 "$display_file")" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    /usr/bin/python3 scripts/demo_servers.py run "$demo" -- build/bin/demo_screenshots docs
