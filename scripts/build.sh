#!/usr/bin/env bash
# Configures and builds into build/bin.
#   scripts/build.sh            everything, the test suite included
#   scripts/build.sh programs   only the two programs (no tests, no tools)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${1:-}" == "programs" ]]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
    cmake --build build --target POP3 SMTP
else
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
    cmake --build build
fi
