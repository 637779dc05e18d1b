#!/usr/bin/env bash
# First command for a newcomer: installs the packages, builds the plug-in and
# installs it for the current user.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_BENCH=OFF

vst3="$root/build/plugin/Morvane_artefacts/Release/VST3/Morvane.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Morvane.vst3"
cp -r "$vst3" "$HOME/.vst3/"
echo "==> Installed the VST3 plug-in: $HOME/.vst3/Morvane.vst3"
