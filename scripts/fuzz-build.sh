#!/usr/bin/env bash
# Configures and builds the fuzz targets (clang, libFuzzer, ASan, UBSan) into build-fuzz/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DOMBRIX_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz --target "${1:-fuzz_targets}"
