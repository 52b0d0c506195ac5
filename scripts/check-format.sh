#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of it (.clang-format at the top).
# Lists the files that differ; `clang-format -i <file>` mends one.
set -euo pipefail
cd "$(dirname "$0")/.."

format="${CLANG_FORMAT:-clang-format}"
jobs="${FENRA_JOBS:-$(nproc)}"
# Below, only the differences are read from its output, so a missing program or a bad configuration fails here.
"$format" --dump-config >/dev/null
# clang-format takes many files at once: one process per file spent most of the time loading the program. Each
# difference is reported as "FILE:LINE:COLUMN: error: ...".
mapfile -t differing < <(
    git ls-files -z -- '*.cpp' '*.h' |
        xargs -0 -r -P "$jobs" -n 64 "$format" --dry-run --Werror 2>&1 >/dev/null |
        sed -n 's/^\(.*\):[0-9][0-9]*:[0-9][0-9]*: error: .*/\1/p' | sort -u
)
if ((${#differing[@]} > 0)); then
    printf '%s\n' "${differing[@]}" >&2
    echo "${#differing[@]} files differ from .clang-format (clang-format -i <file> mends one)" >&2
    exit 1
fi
