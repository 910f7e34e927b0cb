#!/usr/bin/env bash
# Runs every fuzz target once over each input of its corpus (seeds and past findings).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/fuzz-build.sh
while read -r target _; do
    [[ "$target" == \#* || -z "$target" ]] && continue
    echo "== $target: $(ls "fuzz/corpus/$target" | wc -l) inputs"
    "build-fuzz/fuzz/$target" -runs=1 "fuzz/corpus/$target"/* 2>&1 | tail -n 2
    (( PIPESTATUS[0] == 0 )) || { echo "$target fails on its corpus" >&2; exit 1; }
done < fuzz/targets
