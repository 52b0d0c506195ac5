#!/usr/bin/env bash
# Sets everything up on a fresh machine and runs every test:
# the unit tests (plain build), the same tests under ASan + UBSan, and each fuzzer for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# No include points up the engine's layers, and the C++ sources match .clang-format.
python3 scripts/check-layers.py
bash scripts/check-format.sh

# A machine may have only 2 cores: the two build trees are built one after the other, each with all of them.
bash scripts/build.sh release
bash scripts/build.sh sanitize

export CTEST_OUTPUT_ON_FAILURE=1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
# The software rasterizer draws on the calling thread: its worker threads would only compete with the parallel
# test processes, and at exit they race the leak checker's stop-the-world.
export LP_NUM_THREADS=0
# Nor does the driver keep a shader cache on disk for them.
export MESA_SHADER_CACHE_DISABLE=true
jobs="${FENRA_JOBS:-$(nproc)}"

echo "== unit tests (release) =="
ctest --test-dir build/release -j "$jobs" --timeout 300

echo "== fuzzers (ASan + UBSan) =="
bash scripts/run-fuzzers.sh build/sanitize

echo "== unit tests (ASan + UBSan) =="
# The leak checker's stop-the-world now and then crashes in its own tracer at the exit of a process that has had a
# GL context ("Tracer caught signal 11"), after the test itself passed. Only such a failure is run once more; any
# other failure, a leak included, fails the first time.
python3 scripts/ctest-retry-tracer-crash.py build/sanitize -j "$jobs" --timeout 600
