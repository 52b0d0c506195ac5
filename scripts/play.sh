#!/usr/bin/env bash
# Sets everything up on a fresh machine, builds the player and the game data, and starts the game.
# Extra arguments go to the player (fenra_player --help lists them).
# FENRA_PLAY_PREBUILT=1 skips the set-up and the build and plays the tree in FENRA_BUILD_TREE (build/release by
# default) as it is: the window test plays the tree it tests.
set -euo pipefail
cd "$(dirname "$0")/.."

tree=${FENRA_BUILD_TREE:-build/release}
if [[ "${FENRA_PLAY_PREBUILT:-0}" != 1 ]]; then
    bash scripts/install-deps.sh
    bash scripts/build.sh release
    tree=build/release
fi

player=$tree/fenra_player
data=$tree/Data

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display found: the player runs headless (no window, no sound) for 300 frames." >&2
    exec "$player" --data "$data" --headless --frames 300 "$@"
fi
exec "$player" --data "$data" "$@"
