#!/usr/bin/env bash
# Runs every libFuzzer target of a build tree for a bounded time over its seeds.
#   scripts/run-fuzzers.sh BUILD_DIR [SECONDS_EACH]
# Without SECONDS_EACH (or FENRA_FUZZ_SECONDS) the targets share a wall-time budget: FENRA_FUZZ_BUDGET seconds
# (120 by default) with FENRA_JOBS targets running at once, each for at least FENRA_FUZZ_MIN_SECONDS (5), so the
# total grows slowly as targets are added instead of by a fixed time per target.
# Seeds come from FuzzCorpus/<Name>/ beside the fuzzer's source and, when a build step made more,
# from BUILD_DIR/fuzz-seeds/<Name>/; a dictionary from FuzzCorpus/<Name>.dict when there is one. New inputs found
# go to a scratch copy, never into the tree.
set -euo pipefail
build="${1:?build dir}"
seconds="${2:-${FENRA_FUZZ_SECONDS:-}}"
jobs="${FENRA_JOBS:-$(nproc)}"
budget="${FENRA_FUZZ_BUDGET:-120}"
floor="${FENRA_FUZZ_MIN_SECONDS:-5}"

shopt -s nullglob
targets=()
for exe in "$build"/fuzz/fuzz_*; do
    [ -x "$exe" ] && [ -f "$exe" ] && targets+=("$exe")
done
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzzers: none built in $build"
    exit 0
fi
if [ -z "$seconds" ]; then
    seconds=$((budget * jobs / ${#targets[@]}))
    [ "$seconds" -ge "$floor" ] || seconds="$floor"
fi
echo "fuzzers: ${#targets[@]} targets, ${seconds}s each, $jobs at a time"

# Runs one target; on a failure prints its log's end and leaves a .failed mark beside the log.
fuzz_one() {
    local exe="$1" name work corpus_list src_corpus dict_list dict=()
    name="$(basename "$exe")"
    name="${name#fuzz_}"
    work="$(mktemp -d)"
    corpus_list="$build/fuzz/fuzz_${name}.corpus"
    if [ -f "$corpus_list" ]; then
        src_corpus="$(cat "$corpus_list")"
        [ -d "$src_corpus" ] && cp -r "$src_corpus"/. "$work"/ 2>/dev/null || true
    fi
    [ -d "$build/fuzz-seeds/$name" ] && cp -r "$build/fuzz-seeds/$name"/. "$work"/ || true
    dict_list="$build/fuzz/fuzz_${name}.dict"
    [ -f "$dict_list" ] && dict=("-dict=$(cat "$dict_list")")
    echo "fuzzing $name for ${seconds}s ($(ls "$work" | wc -l) seeds)"
    # A fixed seed keeps every run of the same tree the same, so a red run can be repeated.
    if ! "$exe" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 "${dict[@]}" \
            -artifact_prefix="$build/fuzz/${name}-" "$work" >"$build/fuzz/${name}.log" 2>&1; then
        # One block per failure, so reports of targets running side by side do not interleave.
        {
            tail -n 60 "$build/fuzz/${name}.log"
            echo "fuzzer $name found a failure; reproducer next to $build/fuzz/${name}-*"
        } >&2
        touch "$build/fuzz/${name}.failed"
    fi
    rm -rf "$work"
}

rm -f "$build"/fuzz/*.failed
for exe in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    fuzz_one "$exe" &
done
wait

failed=("$build"/fuzz/*.failed)
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzers: ${#failed[@]} of ${#targets[@]} found a failure" >&2
    exit 1
fi
echo "fuzzers: ${#targets[@]} ran, none failed"
