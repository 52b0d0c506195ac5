#!/usr/bin/env bash
# The game in a window: scripts/play.sh under a virtual X server plays the given build tree, the window is closed
# as its close button would close it once it has been up for a few seconds, and the player must quit with status
# 0, writing its last frame (the board) as it goes.
#     play-window-test.sh BUILD_TREE
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
tree="$(cd "$1" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch" XDG_DATA_HOME="$scratch" XDG_CACHE_HOME="$scratch"
# In a sanitizer build the leak checker would report what the window system's own libraries (the X driver, D-Bus)
# keep until exit; the headless player tests check the engine's allocations.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

# Inside the server: the player in the background, the close request, then the player's own exit status.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    FENRA_PLAY_PREBUILT=1 FENRA_BUILD_TREE="$1" bash "$2/scripts/play.sh" --windowed --width 320 --height 240 \
        --screenshot "$3/shot.png" > "$3/player.out" 2>&1 &
    player=$!
    if ! python3 "$2/Tools/TestTools/close-window.py" Fenra --wait 60 --after 1; then
        kill "$player" 2> /dev/null || true
        wait "$player" || true
        cat "$3/player.out"
        exit 3
    fi
    status=0
    wait "$player" || status=$?
    exit "$status"
' play "$tree" "$source_dir" "$scratch" || {
    status=$?
    echo "the player ended with status $status" >&2
    cat "$scratch/player.out" >&2 || true
    exit 1
}
if ! grep -q -- "-> applicationDidFinishLaunching()" "$scratch/player.out"; then
    echo "the player never launched" >&2
    exit 1
fi
if [[ "$(head -c 8 "$scratch/shot.png" | od -An -c | tr -d ' ')" != *PNG* ]]; then
    echo "no last frame was written on close" >&2
    cat "$scratch/player.out" >&2
    exit 1
fi
echo "the window opened and the player quit on close with status 0"
