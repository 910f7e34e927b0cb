#!/usr/bin/env bash
# Feeds each fuzz target inputs of 1 MiB and 10 MiB made by repeating each of its
# seeds, and compares the times: ten times the input should take about ten times
# as long. A ratio above 20 (a parser that rescans what it has already read) fails.
#   scripts/fuzz-scaling.sh [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/fuzz-build.sh >/dev/null
mapfile -t targets < <(if (($#)); then printf '%s\n' "$@"; else awk '!/^#/ && NF { print $1 }' fuzz/targets; fi)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Milliseconds the target spends on one input file, as libFuzzer reports it; nothing
# when it takes longer than the seconds given.
run_ms() {
    "build-fuzz/fuzz/$1" -runs=1 -timeout="$3" -rss_limit_mb=16384 "$2" 2>&1 \
        | sed -n 's/^Executed .* in \([0-9]*\) ms$/\1/p' || true
}

failed=0
printf '%-24s %-40s %9s %9s %6s\n' target seed "1MiB ms" "10MiB ms" ratio
for target in "${targets[@]}"; do
    for seed in "fuzz/corpus/$target"/*; do
        [[ -s "$seed" ]] || continue
        for mib in 1 10; do
            python3 -c 'import sys; s = open(sys.argv[1], "rb").read(); n = int(sys.argv[2]) << 20
open(sys.argv[3], "wb").write((s * (n // len(s) + 1))[:n])' "$seed" "$mib" "$work/$mib"
        done
        small=$(run_ms "$target" "$work/1" 60)
        large=""
        if [[ -n "$small" ]]; then
            # Twenty-five times the 1 MiB time is far past linear: stop there.
            large=$(run_ms "$target" "$work/10" $(( small * 25 / 1000 + 10 )))
        fi
        if [[ -z "$small" ]]; then
            verdict="TOO SLOW (1 MiB over a minute)"; ratio="-"; failed=1
        elif [[ -z "$large" ]]; then
            verdict="GROWS FASTER THAN ITS INPUT (10 MiB stopped)"; ratio=">25"; failed=1
        else
            ratio=$(awk -v a="$small" -v b="$large" 'BEGIN { printf "%.1f", b / (a < 1 ? 1 : a) }')
            verdict=""
            if awk -v r="$ratio" -v b="$large" 'BEGIN { exit !(r > 20 && b > 200) }'; then
                verdict="GROWS FASTER THAN ITS INPUT"; failed=1
            fi
        fi
        printf '%-24s %-40s %9s %9s %6s %s\n' "$target" "$(basename "$seed")" "${small:--}" "${large:--}" "$ratio" "$verdict"
    done
done
exit $failed
