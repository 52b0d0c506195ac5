#!/usr/bin/env bash
# Times the test command the way its budget is stated: a fresh clone of a commit, restricted to a few cores, with
# no compiler cache. Prints the wall time of each phase (install, each build, each test run, the fuzzers) and each
# tree's summed build-step seconds.
#   scripts/ci-time.sh [REV] [CPUS]
# REV is a commit of this repository (HEAD by default: uncommitted changes are not measured). CPUS is a taskset
# list, 0,1 by default; FENRA_JOBS follows the number of CPUs in it. The clone is kept (its path is printed last)
# so the build logs (.ninja_log) and the test timings (Testing/Temporary) can be read; remove it when done.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
rev="$(git -C "$repo" rev-parse --verify "${1:-HEAD}^{commit}")"
cpus="${2:-0,1}"

# Number of CPUs in a taskset list such as "0,1" or "0-3,6".
count=0
IFS=',' read -ra ranges <<<"$cpus"
for range in "${ranges[@]}"; do
    if [[ "$range" == *-* ]]; then
        count=$((count + ${range#*-} - ${range%-*} + 1))
    else
        count=$((count + 1))
    fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/fenra-ci-time.XXXXXX")"
git clone -q --no-local --no-checkout "$repo" "$work/fenra"
git -C "$work/fenra" checkout -q "$rev"
echo "timing $(git -C "$work/fenra" log -1 --format='%h %s') on CPUs $cpus with $count jobs"

export FENRA_JOBS="$count"
export CCACHE_DISABLE=1
status=0
taskset -c "$cpus" bash "$work/fenra/scripts/test.sh" >"$work/test.log" 2>&1 || status=$?
sed -n '/^== phase times ==$/,$p' "$work/test.log"
# Each tree's build steps summed (its compile and link seconds, which no number of cores changes much), and the
# share of them the unit tests take.
for log in "$work"/fenra/build/*/.ninja_log; do
    [ -f "$log" ] || continue
    awk -v tree="$(basename "$(dirname "$log")")" -F '\t' '
        NR > 1 { step = ($2 - $1) / 1000; all += step; if ($4 ~ /tests\/CMakeFiles\/fenra_tests\.dir\//) tests += step }
        END { printf "%-28s %6.0f s, unit tests %.0f s\n", "build steps (" tree ")", all, tests }' "$log"
done
[ "$status" -eq 0 ] || { tail -n 40 "$work/test.log"; echo "the test command failed ($status)" >&2; }
echo "clone and log: $work"
exit "$status"
