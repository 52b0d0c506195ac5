#!/usr/bin/env bash
# Runs every libFuzzer target of a build tree for a bounded time over its seeds.
#   scripts/run-fuzzers.sh BUILD_DIR [SECONDS_EACH]
# Without SECONDS_EACH (or FENRA_FUZZ_SECONDS) the targets share a wall-time budget: FENRA_FUZZ_BUDGET seconds
# (120 by default) with FENRA_JOBS targets running at once, each for at least FENRA_FUZZ_MIN_SECONDS (5), so the
# total grows slowly as targets are added instead of by a fixed time per target.
# Seeds come from FuzzCorpus/<Name>/ beside the fuzzer's source and, when a build step made more,
# from BUILD_DIR/fuzz-seeds/<Name>/; a dictionary from FuzzCorpus/<Name>.dict and libFuzzer options (one a line,
# without the dash, # for a comment) from FuzzCorpus/<Name>.options when there are. New inputs found go to a
# scratch copy, never into the tree.
# FENRA_FUZZ_FILTER (an extended regular expression) runs only the targets whose name it matches. FENRA_FUZZ_CORES
# (a CPU list such as 2-7 or 2,4,6) runs one target at a time on each of those cores, pinned there with taskset,
# so that rates can be compared between runs and machines instead of depending on how busy the others were.
# It ends with a table of every target's inputs run, inputs a second and edges reached (from the seeds, and at
# the end), and a warning for each target under its floor: 1000 inputs a second, or the N of a first source line
# "// Rate floor N/s: why" of a target whose every input is costly.
set -euo pipefail
build="${1:?build dir}"
seconds="${2:-${FENRA_FUZZ_SECONDS:-}}"
jobs="${FENRA_JOBS:-$(nproc)}"
budget="${FENRA_FUZZ_BUDGET:-120}"
floor="${FENRA_FUZZ_MIN_SECONDS:-5}"
rate_floor=1000
filter="${FENRA_FUZZ_FILTER:-}"
cores=()
if [ -n "${FENRA_FUZZ_CORES:-}" ]; then
    for part in ${FENRA_FUZZ_CORES//,/ }; do
        if [[ "$part" == *-* ]]; then
            for ((core = ${part%-*}; core <= ${part#*-}; core++)); do
                cores+=("$core")
            done
        else
            cores+=("$part")
        fi
    done
    jobs="${#cores[@]}"
fi

shopt -s nullglob
targets=()
for exe in "$build"/fuzz/fuzz_*; do
    [ -x "$exe" ] && [ -f "$exe" ] || continue
    name="$(basename "$exe")"
    [ -z "$filter" ] || [[ "${name#fuzz_}" =~ $filter ]] || continue
    targets+=("$exe")
done
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzzers: none built in $build"
    exit 0
fi
if [ -z "$seconds" ]; then
    seconds=$((budget * jobs / ${#targets[@]}))
    [ "$seconds" -ge "$floor" ] || seconds="$floor"
fi
echo "fuzzers: ${#targets[@]} targets, ${seconds}s each, $jobs at a time${cores:+ on cores ${cores[*]}}"

# Runs one target, pinned to the core given as a second argument when there is one; on a failure prints its log's
# end and leaves a .failed mark beside the log. Leaves its figures in a .stats file: name, inputs run, inputs a
# second, edges from the seeds, edges at the end, rate floor.
fuzz_one() {
    local exe="$1" pin=() name work corpus_list src_corpus dict_list dict=() options_list option options=()
    local source_list target_floor="$rate_floor" log
    [ -z "${2:-}" ] || pin=(taskset -c "$2")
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
    options_list="$build/fuzz/fuzz_${name}.options"
    if [ -f "$options_list" ]; then
        while read -r option; do
            [ -n "$option" ] && [ "${option:0:1}" != "#" ] && options+=("-$option")
        done <"$(cat "$options_list")"
    fi
    source_list="$build/fuzz/fuzz_${name}.source"
    if [ -f "$source_list" ]; then
        target_floor="$(head -n 1 "$(cat "$source_list")" | sed -n 's|^// Rate floor \([0-9][0-9]*\)/s:.*|\1|p')"
        [ -n "$target_floor" ] || target_floor="$rate_floor"
    fi
    log="$build/fuzz/${name}.log"
    echo "fuzzing $name for ${seconds}s ($(ls "$work" | wc -l) seeds)"
    # A fixed seed keeps every run of the same tree the same, so a red run can be repeated.
    if ! "${pin[@]}" "$exe" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${dict[@]}" \
            "${options[@]}" -artifact_prefix="$build/fuzz/${name}-" "$work" >"$log" 2>&1; then
        # One block per failure, so reports of targets running side by side do not interleave.
        {
            tail -n 60 "$log"
            echo "fuzzer $name found a failure; reproducer next to $build/fuzz/${name}-*"
        } >&2
        touch "$build/fuzz/${name}.failed"
    fi
    echo "$name $(stat_of number_of_executed_units "$log") $(stat_of average_exec_per_sec "$log")" \
        "$(edges_at INITED "$log") $(edges_at DONE "$log") $target_floor" >"$build/fuzz/${name}.stats"
    rm -rf "$work"
}

# A figure of libFuzzer's final statistics ("stat::NAME: N"); - when the run ended before printing them.
stat_of() {
    local value
    value="$(sed -n "s/^stat::$1: *\([0-9][0-9]*\)$/\1/p" "$2" | tail -n 1)"
    echo "${value:--}"
}

# The edges ("cov: N") of the status line of an event: INITED after the seeds, DONE at the end.
edges_at() {
    local value
    value="$(sed -n "s/^#[0-9]*[[:space:]]*$1 .*cov: \([0-9][0-9]*\) .*/\1/p" "$2" | tail -n 1)"
    echo "${value:--}"
}

# Runs every lane-th target from the first-th on one core, one after another.
run_lane() {
    local first="$1" core="$2" index
    for ((index = first; index < ${#targets[@]}; index += ${#cores[@]})); do
        fuzz_one "${targets[$index]}" "$core"
    done
}

rm -f "$build"/fuzz/*.failed "$build"/fuzz/*.stats
if [ ${#cores[@]} -gt 0 ]; then
    for lane in "${!cores[@]}"; do
        run_lane "$lane" "${cores[$lane]}" &
    done
else
    for exe in "${targets[@]}"; do
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
            wait -n || true
        done
        fuzz_one "$exe" &
    done
fi
wait

printf '%-28s %12s %9s %12s %12s\n' target "inputs run" inputs/s "seed edges" "end edges"
slow=()
for stats in "$build"/fuzz/*.stats; do
    read -r name runs rate seed_edges end_edges target_floor <"$stats"
    printf '%-28s %12s %9s %12s %12s\n' "$name" "$runs" "$rate" "$seed_edges" "$end_edges"
    if [ "$rate" = "-" ] || [ "$rate" -lt "$target_floor" ]; then
        slow+=("$name ($rate inputs/s, floor $target_floor)")
    fi
done
for target in "${slow[@]}"; do
    echo "fuzzers: warning: $target is under its rate floor" >&2
done

failed=("$build"/fuzz/*.failed)
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzers: ${#failed[@]} of ${#targets[@]} found a failure" >&2
    exit 1
fi
echo "fuzzers: ${#targets[@]} ran, none failed"
