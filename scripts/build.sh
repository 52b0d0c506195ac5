#!/usr/bin/env bash
# Configures and builds one build tree.
#   scripts/build.sh release   build/release: the player, tools, tests and benchmarks (gcc)
#   scripts/build.sh sanitize  build/sanitize: tests and fuzzers under ASan + UBSan (clang)
set -euo pipefail
cd "$(dirname "$0")/.."

kind="${1:-release}"
jobs="${FENRA_JOBS:-$(nproc)}"
# FENRA_WERROR=ON makes warnings errors (the test command sets it).
werror="-DFENRA_WERROR=${FENRA_WERROR:-OFF}"

case "$kind" in
    release)
        cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$werror" >/dev/null
        cmake --build build/release -j "$jobs"
        ;;
    sanitize)
        cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
            -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
            -DFENRA_SANITIZE=ON -DFENRA_FUZZ=ON -DFENRA_BENCH=OFF "$werror" >/dev/null
        cmake --build build/sanitize -j "$jobs"
        ;;
    *)
        echo "usage: scripts/build.sh [release|sanitize]" >&2
        exit 2
        ;;
esac
