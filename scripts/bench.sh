#!/usr/bin/env bash
# What the processor costs, judged as on a shared machine: instructions per audio
# second inside the block call from callgrind (the slope between a 1 s and a 5 s
# render through morvane-render, so preparation and start-up cancel), 48 kHz stereo noise, mix 100 %,
# decay 2.03 s, for warmth off, warmth on and idle (digital silence in, through
# the renderer and through the LV2 bundle); the mean
# and the dearest block at rest and while controls move; then the Google
# Benchmark real-time factors,
# which depend on the machine's load.
# Not part of the test command.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${BENCH_BUILD_DIR:-$root/build-bench}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$root/scripts/install-deps.sh" valgrind sox >/dev/null
BUILD_TARGETS="morvane-render morvane_bench morvane_block_cost morvane_lv2_cost" "$root/scripts/build.sh" "$dir" >/dev/null
render="$dir/tools/morvane-render"

for seconds in 1 5; do
    sox -q -n -r 48000 -c 2 -b 24 "$work/noise$seconds.wav" synth "$seconds" whitenoise vol 0.3
    sox -q -n -r 48000 -c 2 -b 24 "$work/silence$seconds.wav" trim 0 "$seconds"
done

# Instructions callgrind counts inside the block call (what a host calls processBlock) for one render.
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect='HeadlessMorvane::process(*' \
        "$render" "$@" --tail 0 --quiet 2>&1 \
        | sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}

# Millions of instructions per audio second: (5 s render - 1 s render) / 4.
per_second() {
    local input="$1"; shift
    local one five
    one=$(instructions "$work/${input}1.wav" "$work/out.wav" "$@")
    five=$(instructions "$work/${input}5.wav" "$work/out.wav" "$@")
    awk -v a="$one" -v b="$five" 'BEGIN { printf "%.2f", (b - a) / 4 / 1e6 }'
}

settings=(--set decay=2.03 --set mix=100)
printf '%-34s %8s\n' "per block call, 48 kHz stereo" "M instr / audio s"
printf '%-34s %8s\n' "warmth 0 %" "$(per_second noise "${settings[@]}" --set colorWarmth=0)"
printf '%-34s %8s\n' "warmth 100 %" "$(per_second noise "${settings[@]}" --set colorWarmth=100)"
printf '%-34s %8s\n' "idle (digital silence in)" "$(per_second silence "${settings[@]}" --set colorWarmth=0)"

# The same idle through the LV2 bundle as lilv runs it (jalv, Ardour), counted
# inside the plug-in's run(), JUCE's LV2 wrapper included.
lv2_instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect='juce::lv2_client::LV2PluginInstance::run*' \
        "$dir/bench/morvane_lv2_cost" "$@" 2>&1 | sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
printf '%-34s %8s\n' "idle through the LV2" \
    "$(awk -v a="$(lv2_instructions 1)" -v b="$(lv2_instructions 5)" 'BEGIN { printf "%.2f", (b - a) / 4 / 1e6 }')"

# Block by block (48 kHz, 512 samples, noise in), at rest and while controls move
# once per block as automation does: each motion's mean and dearest block, against
# the mean block at rest, which a host's DSP meter and its dropouts follow.
block_costs() {
    local motion="$1" blocks="$2"
    rm -f "$work"/blocks.*
    (cd "$work" && valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=blocks.%p \
        "$dir/bench/morvane_block_cost" "$blocks" "$motion" ${3:-} >/dev/null 2>&1)
    ls "$work"/blocks.*.* | sort -t. -k3 -n | xargs cat | sed -n 's/^summary: *//p' | awk 'NR > 4'
}
rest_mean=$(block_costs rest 200 | awk '{ sum += $1; n++ } END { printf "%.0f", sum / n }')
# The chain has an AVX2 build, which CPUs with AVX2 run (and this table measures
# where the machine has it), and a plain x86-64 one for the others.
plain_mean=$(block_costs rest 200 plain | awk '{ sum += $1; n++ } END { printf "%.0f", sum / n }')
printf '%-34s %8s\n' "at rest, fastest build here" "$(awk -v m="$rest_mean" 'BEGIN { printf "%.2f", m * 48000 / 512 / 1e6 }')"
printf '%-34s %8s\n' "at rest, plain x86-64 build" "$(awk -v m="$plain_mean" 'BEGIN { printf "%.2f", m * 48000 / 512 / 1e6 }')"
printf '%-20s %10s %10s %8s %8s\n' "per block" "mean k" "dearest k" "mean/rest" "max/rest"
for motion in rest size-sweep size-wobble size-steps decay-sweep diffusion-sweep damping-sweep cut-sweep presets; do
    block_costs "$motion" 400 | awk -v name="$motion" -v rest="$rest_mean" '
        { sum += $1; n++; if ($1 > worst) worst = $1 }
        END { printf "%-20s %10.0f %10.0f %8.2f %8.2f\n", name, sum / n / 1000, worst / 1000, sum / n / rest, worst / rest }'
done
echo
"$dir/bench/morvane_bench" --benchmark_counters_tabular=true
