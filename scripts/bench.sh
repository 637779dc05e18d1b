#!/usr/bin/env bash
# What the processor costs, judged as on a shared machine: instructions per audio
# second inside processBlock from callgrind (the slope between a 1 s and a 5 s
# render through morvane-render, so preparation and start-up cancel), 48 kHz stereo noise, mix 100 %,
# decay 2.03 s, for warmth off, warmth on and idle (digital silence in); the mean
# and the dearest block at rest; then the Google Benchmark real-time factors,
# which depend on the machine's load.
# Not part of the test command.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${BENCH_BUILD_DIR:-$root/build-bench}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$root/scripts/install-deps.sh" valgrind sox >/dev/null
BUILD_TARGETS="morvane-render morvane_bench morvane_block_cost" "$root/scripts/build.sh" "$dir" >/dev/null
render="$dir/tools/morvane-render"

for seconds in 1 5; do
    sox -q -n -r 48000 -c 2 -b 24 "$work/noise$seconds.wav" synth "$seconds" whitenoise vol 0.3
    sox -q -n -r 48000 -c 2 -b 24 "$work/silence$seconds.wav" trim 0 "$seconds"
done

# Instructions callgrind counts inside processBlock for one render.
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect='*MorvaneAudioProcessor::processBlock*' \
        "$render" "$@" --tail 0 --quiet 2>&1 \
        | sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}

# Millions of instructions per audio second: (5 s render - 1 s render) / 4.
per_second() {
    local input="$1"; shift
    local one five
    one=$(instructions "$work/${input}1.wav" "$work/out.wav" "$@")
    five=$(instructions "$work/${input}5.wav" "$work/out.wav" "$@")
    awk -v a="$one" -v b="$five" 'BEGIN { printf "%.1f", (b - a) / 4 / 1e6 }'
}

settings=(--set decay=2.03 --set mix=100)
printf '%-34s %8s\n' "processBlock, 48 kHz stereo" "M instr / audio s"
printf '%-34s %8s\n' "warmth 0 %" "$(per_second noise "${settings[@]}" --set colorWarmth=0)"
printf '%-34s %8s\n' "warmth 100 %" "$(per_second noise "${settings[@]}" --set colorWarmth=100)"
printf '%-34s %8s\n' "idle (digital silence in)" "$(per_second silence "${settings[@]}" --set colorWarmth=0)"

# Block by block at rest (48 kHz, 512 samples, noise in): the mean and the dearest
# block, whose cost a host's DSP meter and its dropouts follow.
(cd "$work" && valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=blocks.%p \
    "$dir/bench/morvane_block_cost" 200 >/dev/null 2>&1)
ls "$work"/blocks.*.* | sort -t. -k3 -n | xargs cat | sed -n 's/^summary: *//p' | awk '
    NR > 4 { sum += $1; n++; if ($1 > worst) worst = $1 }
    END { printf "%-34s %8.0f k instr, dearest %.0f k (%.2f x the mean)\n", "per block at rest", sum / n / 1000, worst / 1000, worst / (sum / n) }'
echo
"$dir/bench/morvane_bench" --benchmark_counters_tabular=true
