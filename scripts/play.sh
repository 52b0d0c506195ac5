#!/usr/bin/env bash
# Sets everything up on a fresh machine, builds the player and the game data, and starts the game.
# Extra arguments go to the player (fenra_player --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh release

player=build/release/fenra_player
data=build/release/Data

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display found: the player runs headless (no window, no sound) for 300 frames." >&2
    exec "$player" --data "$data" --headless --frames 300 "$@"
fi
exec "$player" --data "$data" "$@"
