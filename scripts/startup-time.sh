#!/usr/bin/env bash
# Times the player's start-up and shutdown against the floor any player of ours pays (bench/startup): one headless
# frame of the game, then 31 frames, each against the baseline program, alternating runs so that both see the same
# machine. Prints the median wall and CPU time of each and the ratios, twice: with the graphics driver's shader
# cache off, so the first frame compiles its shader programs as on a first start, and with the cache as the driver
# keeps it, as on every later start (one run beforehand fills it).
#
#     bash scripts/startup-time.sh [BUILD_DIR] [RUNS]      (defaults: build/release, 7)
set -euo pipefail

build="${1:-build/release}"
runs="${2:-7}"
player="$build/fenra_player"
baseline="$build/bench/fenra_startup_baseline"
assembly="$build/Data/Managed/FenraEngine.dll"
for file in "$player" "$baseline" "$assembly"; do
    [[ -e "$file" ]] || { echo "startup-time: $file is missing; build the release tree first" >&2; exit 1; }
done

export ALSOFT_DRIVERS=null LP_NUM_THREADS=0
unset MESA_SHADER_CACHE_DISABLE

python3 - "$runs" "$baseline" "$assembly" "$player" <<'PY'
import os, statistics, subprocess, sys, time

runs = int(sys.argv[1])
baseline = [sys.argv[2], sys.argv[3]]
player = [sys.argv[4], "--headless", "--fixed-clock", "--frames"]
commands = {"baseline": baseline, "player, 1 frame": player + ["1"], "player, 31 frames": player + ["31"]}

def timed(command):
    before = os.times()
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = os.times()
    if done.returncode != 0:
        sys.exit(f"startup-time: {' '.join(command)} exited with {done.returncode}")
    cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
    return wall, cpu

def measure(title):
    print(title)
    samples = {name: [] for name in commands}
    for _ in range(runs):
        for name, command in commands.items():
            samples[name].append(timed(command))
    medians = {name: (statistics.median(w for w, _ in s), statistics.median(c for _, c in s))
               for name, s in samples.items()}
    base_wall, base_cpu = medians["baseline"]
    for name, (wall, cpu) in medians.items():
        print(f"  {name:18s} wall {wall:6.3f} s  cpu {cpu:6.3f} s  wall x{wall / base_wall:4.2f}  cpu x{cpu / base_cpu:4.2f}")

os.environ["MESA_SHADER_CACHE_DISABLE"] = "true"
measure("driver shader cache off (a first start)")
del os.environ["MESA_SHADER_CACHE_DISABLE"]
timed(commands["player, 1 frame"])
measure("driver shader cache kept (every later start)")
PY
