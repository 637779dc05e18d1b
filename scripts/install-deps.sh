#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (idempotent); extra
# package names given as arguments are installed too.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache
    juce-modules-source
    libgtest-dev libgmock-dev libbenchmark-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libfreetype-dev libfontconfig1-dev
    libasound2-dev libflac-dev
    xvfb xauth
    lv2-dev sordi liblilv-dev
    lintian man-db
    qemu-user
    "$@"
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "==> All build packages are installed"
    exit 0
fi

echo "==> Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
