#!/usr/bin/env bash
# Runs every fuzz target once over each input of its corpus (seeds and past findings).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/fuzz-build.sh
while read -r target _; do
    [[ "$target" == \#* || -z "$target" ]] && continue
    if ! out=$("build-fuzz/fuzz/$target" -runs=1 "fuzz/corpus/$target"/* 2>&1); then
        tail -n 40 <<<"$out"
        echo "$target fails on its corpus" >&2
        exit 1
    fi
    echo "$target: $(grep -c '^Executed' <<<"$out") inputs, no finding"
done < fuzz/targets
