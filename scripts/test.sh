#!/usr/bin/env bash
# Second command: installs what is missing, builds and runs the whole test suite:
# the Release build (unit and host tests) and its package checks, then the unit,
# host and renderer tests under AddressSanitizer + UndefinedBehaviorSanitizer, and
# the unit tests that run threads, the host tests and the CLAP create/destroy
# rounds under ThreadSanitizer (the renderer runs on one thread: there is nothing
# there for it to check).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"

"$root/scripts/install-deps.sh"

run_ctest() { # tree [label] [parallel jobs] [label left out]
    echo "==> Running tests in $1 ${2:+(label $2)}${4:+ (not $4)}"
    ctest --test-dir "$1" --output-on-failure ${2:+-L "$2"} ${4:+-LE "$4"} -j "${3:-1}"
}

# Warnings in our own code are fatal here.
strict=(-DMORVANE_WARNINGS_AS_ERRORS=ON)
# The sanitizer trees build the test programs and the bundles (and the renderer
# for AddressSanitizer); their tests run without a display (the editor tests skip).
thread_targets="morvane_unit_tests morvane_alloc_tests morvane_clap_tests morvane_host_tests morvane_lilv_tests"
address_targets="$thread_targets morvane_render_tests"
logs="$root/build-logs"
mkdir -p "$logs"

# Each sanitizer tree builds while the tests before it run (they wait on the
# plug-in and the host far more than they compute); its log is shown when it is
# waited for. A failure stops everything still running.
background=()
trap 'for job in "${background[@]}"; do kill "$job" 2>/dev/null || true; done' EXIT
build_in_background() { # tree sanitizer targets
    BUILD_TARGETS="$3" "$root/scripts/build.sh" "$root/$1" "${strict[@]}" \
        -DMORVANE_SANITIZER="$2" -DMORVANE_BUILD_BENCH=OFF > "$logs/$1.log" 2>&1 &
    background+=("$!")
}
wait_for_build() { # tree
    local status=0
    wait "${background[0]}" || status=$?
    background=("${background[@]:1}")
    cat "$logs/$1.log"
    return "$status"
}

"$root/scripts/build.sh" "$root/build-tests" "${strict[@]}"
build_in_background build-asan address "$address_targets"
# The host tests open the plug-in's window, so they get a virtual X display; one
# that never resets between tests, which would refuse connections meanwhile.
# The million damaged states run under AddressSanitizer below, where a memory
# error would show; here the unit tests' first twenty thousand of them.
xvfb-run -a -s "-screen 0 1280x800x24 -noreset" bash -c "$(declare -f run_ctest); run_ctest '$root/build-tests' '' 1 fuzz"

# The Debian package and the tarball, built from the Release tree and checked as
# a user's machine meets them.
"$root/scripts/package.sh" "$root/build-tests"
"$root/packaging/check-package.sh" "$root"/build-tests/package/morvane_*_amd64.deb "$root"/build-tests/package/morvane-*-linux-x86_64.tar.gz

wait_for_build build-asan
build_in_background build-tsan thread "$thread_targets"
# Two at a time: the long listening renders run on one core, and the
# ThreadSanitizer build is done well before they are.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_ctest "$root/build-asan" "unit|fuzz|audio|clap|host|tools" 2

wait_for_build build-tsan
# Nothing else runs by then: both cores.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_ctest "$root/build-tsan" "unit|lifetime|host" 2

echo "==> All test suites passed"
