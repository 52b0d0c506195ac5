#!/usr/bin/env bash
# Runs every libFuzzer target of a build tree for a bounded time over its seeds.
#   scripts/run-fuzzers.sh BUILD_DIR [SECONDS_EACH]
# Seeds come from FuzzCorpus/<Name>/ beside the fuzzer's source and, when a build step made more,
# from BUILD_DIR/fuzz-seeds/<Name>/. New inputs found go to a scratch copy, never into the tree.
set -euo pipefail
build="${1:?build dir}"
seconds="${2:-${FENRA_FUZZ_SECONDS:-10}}"

shopt -s nullglob
targets=("$build"/fuzz/fuzz_*)
count=0
for exe in "${targets[@]}"; do
    [ -x "$exe" ] && [ -f "$exe" ] || continue
    name="$(basename "$exe")"
    name="${name#fuzz_}"
    work="$(mktemp -d)"
    corpus_list="$build/fuzz/fuzz_${name}.corpus"
    if [ -f "$corpus_list" ]; then
        src_corpus="$(cat "$corpus_list")"
        [ -d "$src_corpus" ] && cp -r "$src_corpus"/. "$work"/ 2>/dev/null || true
    fi
    [ -d "$build/fuzz-seeds/$name" ] && cp -r "$build/fuzz-seeds/$name"/. "$work"/ || true
    echo "fuzzing $name for ${seconds}s ($(ls "$work" | wc -l) seeds)"
    # A fixed seed keeps every run of the same tree the same, so a red run can be repeated.
    if ! "$exe" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
            -artifact_prefix="$build/fuzz/${name}-" "$work" >"$build/fuzz/${name}.log" 2>&1; then
        tail -n 60 "$build/fuzz/${name}.log"
        echo "fuzzer $name found a failure; reproducer next to $build/fuzz/${name}-*" >&2
        rm -rf "$work"
        exit 1
    fi
    rm -rf "$work"
    count=$((count + 1))
done
echo "fuzzers: $count ran, none failed"
