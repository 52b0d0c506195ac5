#!/usr/bin/env bash
# Sets everything up on a fresh machine, builds the player and the game data, and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh release

echo "The player is not built yet: only the engine core and its tests exist so far." >&2
exit 1
