#!/usr/bin/env bash
# Installs Morvane for the current user from this folder (no root needed):
#   ./install.sh            installs into ~/.vst3, ~/.lv2, ~/.clap and ~/.local
#   ./install.sh --remove   removes what it installed
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
data="${XDG_DATA_HOME:-}"
[ -n "$data" ] || data="$HOME/.local/share"
bin="$HOME/.local/bin"
targets=("$HOME/.vst3/Morvane.vst3" "$HOME/.lv2/Morvane.lv2" "$HOME/.clap/Morvane.clap" "$bin/Morvane" "$bin/morvane-render"
         "$data/man/man1/morvane-render.1.gz" "$data/man/man1/Morvane.1.gz" "$data/applications/morvane.desktop" "$data/icons/hicolor/scalable/apps/morvane.svg"
         "$data/bash-completion/completions/morvane-render")
if [ "${1:-}" = "--remove" ]; then
    rm -rf "${targets[@]}"
    echo "Removed Morvane from $HOME"
    exit 0
fi
if dpkg-query -W -f='${Status}' morvane 2>/dev/null | grep -q "install ok installed"; then
    echo "The morvane package is installed: hosts would see two copies. Remove it first (sudo apt remove morvane)." >&2
    exit 1
fi
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.clap" "$bin" "$data/man/man1" "$data/applications" \
         "$data/icons/hicolor/scalable/apps" "$data/bash-completion/completions"
for bundle in Morvane.vst3 Morvane.lv2; do
    dest="$HOME/.${bundle##*.}"
    rm -rf "${dest:?}/$bundle"
    cp -r "$here/$bundle" "$dest/"
done
install -m 644 "$here/Morvane.clap" "$HOME/.clap/Morvane.clap"
install -m 755 "$here/bin/Morvane" "$here/bin/morvane-render" "$bin/"
install -m 644 "$here/share/man/man1/morvane-render.1.gz" "$here/share/man/man1/Morvane.1.gz" "$data/man/man1/"
install -m 644 "$here/share/applications/morvane.desktop" "$data/applications/"
install -m 644 "$here/share/icons/hicolor/scalable/apps/morvane.svg" "$data/icons/hicolor/scalable/apps/"
install -m 644 "$here/share/bash-completion/completions/morvane-render" "$data/bash-completion/completions/"
echo "Installed Morvane for $(id -un): plug-ins in ~/.vst3, ~/.lv2, ~/.clap; Morvane and morvane-render in $bin"
