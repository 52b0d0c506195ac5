#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of it (.clang-format at the top).
# Lists the files that differ; `clang-format -i <file>` mends one.
set -euo pipefail
cd "$(dirname "$0")/.."

format="${CLANG_FORMAT:-clang-format}"
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
differing=()
for file in "${files[@]}"; do
    [[ -f "$file" ]] || continue
    if ! "$format" --dry-run --Werror "$file" >/dev/null 2>&1; then
        differing+=("$file")
    fi
done
if ((${#differing[@]} > 0)); then
    printf '%s\n' "${differing[@]}" >&2
    echo "${#differing[@]} files differ from .clang-format (clang-format -i <file> mends one)" >&2
    exit 1
fi
