#!/usr/bin/env bash
# First command for a newcomer: installs the packages, builds the plug-in and
# installs it for the current user.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_BENCH=OFF

artefacts="$root/build/plugin/Morvane_artefacts/Release"
install_bundle() { # install_bundle SOURCE FOLDER
    mkdir -p "$2"
    rm -rf "$2/$(basename "$1")"
    cp -r "$1" "$2/"
    echo "==> Installed $2/$(basename "$1")"
}
renderer="$HOME/.local/bin/morvane-render"
# With the Debian package installed, a second copy in the user's folders would
# stand beside it in every host: the package's copy stays the only one.
if dpkg-query -W -f='${Status}' morvane 2>/dev/null | grep -q "install ok installed"; then
    echo "==> The morvane package is installed: its plug-ins are the ones hosts see, so this build is"
    echo "    not installed for $(id -un) (sudo apt remove morvane, then run this again, to use it instead)"
    renderer="$root/build/tools/morvane-render"
else
    install_bundle "$artefacts/VST3/Morvane.vst3" "$HOME/.vst3"
    install_bundle "$artefacts/LV2/Morvane.lv2" "$HOME/.lv2"
    install_bundle "$artefacts/CLAP/Morvane.clap" "$HOME/.clap"
    mkdir -p "$HOME/.local/bin"
    install -m 755 "$artefacts/Standalone/Morvane" "$HOME/.local/bin/Morvane"
    echo "==> Installed the standalone application: $HOME/.local/bin/Morvane"
    install -m 755 "$root/build/tools/morvane-render" "$renderer"
    echo "==> Installed the command-line renderer: $renderer"
fi

demo="$root/build/morvane-demo.wav"
echo "==> Rendering a demo phrase through \"Classic Plate M\""
"$renderer" --demo "$demo" --preset "Classic Plate M" --quiet
echo "==> Listen to the demo: $demo"
