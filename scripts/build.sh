#!/usr/bin/env bash
# Configures and builds one build folder: build.sh DIR [extra cmake arguments...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; shift

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# Paths inside the checkout are hashed relative to it: another clone of the same
# commit (a CI run) finds what this one compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# Sources compiled against a precompiled header are cached only with these.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
# The compiler's own dependency lists key the cache, rather than a second pass of
# the preprocessor over every source the cache has not seen (0.3-0.4 s each).
export CCACHE_DEPEND="${CCACHE_DEPEND:-true}"
# Every source compiled against a precompiled header lists it (300 MB): hashed
# once per file rather than once per source (1.5-2 s each on a cold cache).
export CCACHE_INODECACHE="${CCACHE_INODECACHE:-true}"

echo "==> Configuring $dir"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@" >/dev/null
echo "==> Building $dir"
targets=()
for target in ${BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
