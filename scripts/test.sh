#!/usr/bin/env bash
# Sets everything up on a fresh machine and runs every test:
# the unit tests (plain build), the same tests under ASan + UBSan, and each fuzzer for a bounded time.
# Prints the wall time of each phase at the end (scripts/ci-time.sh times the whole command on a fresh clone).
set -euo pipefail
cd "$(dirname "$0")/.."

phase_names=()
phase_seconds=()
phase_current=""
phase_started=$SECONDS
end_phase() {
    if [ -n "$phase_current" ]; then
        phase_names+=("$phase_current")
        phase_seconds+=($((SECONDS - phase_started)))
    fi
    phase_current=""
}
phase() {
    end_phase
    phase_current="$1"
    phase_started=$SECONDS
    echo "== $1 =="
}
report_phases() {
    local status=$?
    end_phase
    echo "== phase times =="
    local i
    for i in "${!phase_names[@]}"; do
        printf '%-28s %4d:%02d\n' "${phase_names[$i]}" $((phase_seconds[i] / 60)) $((phase_seconds[i] % 60))
    done
    printf '%-28s %4d:%02d\n' "total" $((SECONDS / 60)) $((SECONDS % 60))
    # The budget (README, "Budget"): 20 minutes on 2 cores and 10 on 8, as 400 s that more cores do not shorten
    # and 1600 s that they divide.
    local cores=$((jobs > 0 ? jobs : 1))
    local budget=$((400 + 1600 / cores))
    printf '%-28s %4d:%02d\n' "budget on $cores cores" $((budget / 60)) $((budget % 60))
    if [ "$SECONDS" -gt "$budget" ]; then
        echo "warning: the test command took longer than its budget on $cores cores (README, \"Budget\")" >&2
    fi
    return $status
}
jobs="${FENRA_JOBS:-$(nproc)}"
trap report_phases EXIT

phase "install"
bash scripts/install-deps.sh

phase "checks"
# No include points up the engine's layers, and the C++ sources match .clang-format.
python3 scripts/check-layers.py
bash scripts/check-format.sh

# Warnings fail the build here, so they stay at zero.
export FENRA_WERROR=ON
# A machine may have only 2 cores: the two build trees are built one after the other, each with all of them.
phase "build release"
bash scripts/build.sh release
phase "build sanitize"
bash scripts/build.sh sanitize

export CTEST_OUTPUT_ON_FAILURE=1
# The leak checker keeps its own record of each thread's dynamically allocated thread-local blocks, and with this C
# library that record can hold a block at a nonsense address (seen as "DTLS 16 at 0x000000006e4d-..."), which its
# tracer then crashes scanning at the exit of a process that loaded the GL driver. The record is not needed: those
# blocks are heap allocations reached from the thread's static thread-local area, which is still scanned.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
# The software rasterizer draws on the calling thread: its worker threads would only compete with the parallel
# test processes, and at exit they race the leak checker's stop-the-world.
export LP_NUM_THREADS=0
# The driver's shader cache is the build folder's own, shared by both trees' test processes: a shader variant is
# compiled by the first process that needs it and read by the others, where each process used to compile every
# variant it drew with (most of the driver's time in a short test). A fresh clone starts it empty.
unset MESA_SHADER_CACHE_DISABLE
export MESA_SHADER_CACHE_DIR="$PWD/build/mesa-shader-cache"
# Sound goes to OpenAL Soft's null device: the tests render through the loopback device and count samples.
export ALSOFT_DRIVERS=null

phase "unit tests (release)"
ctest --test-dir build/release -j "$jobs" --timeout 300

phase "fuzzers (ASan + UBSan)"
bash scripts/run-fuzzers.sh build/sanitize

phase "unit tests (ASan + UBSan)"
# The leak checker's stop-the-world now and then crashes in its own tracer at the exit of a process that has had a
# GL context ("Tracer caught signal 11"), after the test itself passed: such a failure is run again, up to twice.
# This tree runs each suite in one process; a suite whose checks failed without a sanitizer's report has its failed
# tests run again alone. Any other failure, a leak included, fails the first time.
# Stacks are not symbolized here: the leak checker matches the script runtime's kept blocks to their suppression at
# the exit of every process that hosts it, and starting the symbolizer for that was 7 % of this tree's test CPU
# time. A test that fails is run once more with symbolized stacks, for its report.
ASAN_OPTIONS="$ASAN_OPTIONS:symbolize=0" python3 scripts/ctest-retry-tracer-crash.py build/sanitize -j "$jobs" --timeout 600
