#!/usr/bin/env bash
# Runs one fuzz target for a while (default 600 s), starting from its seed corpus.
#   scripts/fuzz.sh TARGET [SECONDS] [libFuzzer options...]
# New inputs collect in build-fuzz/corpus/TARGET, findings in build-fuzz/findings/.
# A finding is fixed, and its input joins fuzz/corpus/TARGET under a name saying what it was.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS] [libFuzzer options...]}
seconds=${2:-600}
shift $(( $# >= 2 ? 2 : 1 ))
dict=$(awk -v t="$target" '$1 == t { print $2 }' fuzz/targets)
[[ -n "$dict" ]] || { echo "unknown target $target (see fuzz/targets)" >&2; exit 2; }
scripts/fuzz-build.sh "$target"
mkdir -p "build-fuzz/corpus/$target" build-fuzz/findings
options=(-max_total_time="$seconds" -artifact_prefix="build-fuzz/findings/$target-" -print_final_stats=1)
[[ "$dict" == "-" ]] || options+=(-dict="fuzz/dict/$dict.dict")
exec "build-fuzz/fuzz/$target" "${options[@]}" "$@" "build-fuzz/corpus/$target" "fuzz/corpus/$target"
