#!/usr/bin/env bash
# Checks a built package as a user's machine would meet it:
#   check-package.sh DEB [TARBALL]
# lintian (no errors, no warnings); unpacked into a scratch root: the renderer
# runs, the LV2 description validates, the manual page renders and names every
# option of --help, the shell completion offers the preset names; the tarball's
# install script installs into a scratch home and removes again.
set -euo pipefail
deb="$(realpath "$1")"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

echo "==> lintian $(basename "$deb")"
report="$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' || true)"
[ -n "$report" ] && echo "$report"
if grep -qE '^[EW]: ' <<< "$report"; then
    echo "lintian found errors or warnings" >&2
    exit 1
fi

dpkg-deb -x "$deb" "$scratch/root"
usr="$scratch/root/usr"
renderer="$usr/bin/morvane-render"

echo "==> The unpacked renderer runs"
grep -q "^morvane-render " <<< "$("$renderer" --version)"
"$renderer" --demo "$scratch/demo.wav" --preset "Dark Plate L" --quiet
test -s "$scratch/demo.wav"

echo "==> The unpacked LV2 description validates"
lv2="$usr/lib/lv2/Morvane.lv2"
lv2_validate "$lv2/manifest.ttl" "$lv2/dsp.ttl" "$lv2/ui.ttl" 2>&1 | tee "$scratch/lv2.txt" | tail -1
grep -q "Found 0 errors" "$scratch/lv2.txt"

echo "==> The manual page names every option of --help"
man -l "$usr/share/man/man1/morvane-render.1.gz" 2>/dev/null | col -b > "$scratch/man.txt"
grep -q "EXIT STATUS" "$scratch/man.txt"
missing=0
for option in $("$renderer" --help | grep -oE '^  (-[a-z], )?--[a-z-]*' | grep -oE -- '--[a-z-]*$|-[a-z]$'); do
    if ! grep -qe "$option" "$scratch/man.txt"; then
        echo "the manual page does not name $option" >&2
        missing=1
    fi
done
[ "$missing" -eq 0 ]
# Through a file: `grep -q` stops reading at the first match, and the writer it
# leaves behind would fail the pipeline with SIGPIPE.
man -l "$usr/share/man/man1/Morvane.1.gz" 2>/dev/null | col -b > "$scratch/standalone.txt"
grep -q "standalone" "$scratch/standalone.txt"

echo "==> The completion offers options, preset names and parameter IDs"
completions="$(PATH="$usr/bin:$PATH" bash -c '
    source "$0"
    complete_words() { COMP_WORDS=("$@"); COMP_CWORD=$(( $# - 1 )); COMPREPLY=(); _morvane_render; printf "%s\n" "${COMPREPLY[@]}"; }
    complete_words morvane-render --preset "Dark"
    complete_words morvane-render --se
    complete_words morvane-render --set dec
' "$usr/share/bash-completion/completions/morvane-render")"
for expected in 'Dark\ Plate\ L' '--set' 'decay='; do
    if ! grep -qxF -- "$expected" <<< "$completions"; then
        echo "the completion does not offer $expected" >&2
        exit 1
    fi
done

if [ -n "${2:-}" ]; then
    echo "==> The tarball installs for one user and removes again"
    tar -xzf "$2" -C "$scratch"
    home="$scratch/home"
    mkdir -p "$home"
    HOME="$home" XDG_DATA_HOME= "$scratch"/morvane-*/install.sh
    grep -q "^morvane-render " <<< "$(HOME="$home" "$home/.local/bin/morvane-render" --version)"
    test -f "$home/.lv2/Morvane.lv2/manifest.ttl" -a -f "$home/.vst3/Morvane.vst3/Contents/x86_64-linux/Morvane.so" -a -f "$home/.clap/Morvane.clap"
    HOME="$home" XDG_DATA_HOME= "$scratch"/morvane-*/install.sh --remove
    test -z "$(find "$home" -name '*orvane*')"
fi

echo "==> Package checks passed"
