#!/usr/bin/env bash
# Builds the Debian package morvane_VERSION_amd64.deb and the relocatable tarball
# morvane-VERSION-linux-x86_64.tar.gz from a Release build (built first when it is
# missing): scripts/package.sh [BUILD_DIR] (default: build/). Both land in
# BUILD_DIR/package/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build}")"
packaging="$root/packaging"
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}"

artefacts="$build/plugin/Morvane_artefacts/Release"
if [ ! -x "$build/tools/morvane-render" ] || [ ! -d "$artefacts/LV2/Morvane.lv2" ]; then
    "$root/scripts/build.sh" "$build" -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_BENCH=OFF
fi
version="$(sed -n 's/^project(Morvane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
out="$build/package"
stage="$out/morvane_${version}_amd64"
rm -rf "$stage"
mkdir -p "$out"

echo "==> Staging morvane $version"
install -d "$stage/usr/lib/vst3" "$stage/usr/lib/lv2" "$stage/usr/lib/clap" "$stage/usr/bin" \
           "$stage/usr/share/man/man1" "$stage/usr/share/bash-completion/completions" \
           "$stage/usr/share/applications" "$stage/usr/share/icons/hicolor/scalable/apps" \
           "$stage/usr/share/doc/morvane" "$stage/DEBIAN"
cp -r "$artefacts/VST3/Morvane.vst3" "$stage/usr/lib/vst3/"
cp -r "$artefacts/LV2/Morvane.lv2" "$stage/usr/lib/lv2/"
install -m 644 "$artefacts/CLAP/Morvane.clap" "$stage/usr/lib/clap/Morvane.clap"
install -m 755 "$artefacts/Standalone/Morvane" "$stage/usr/bin/Morvane"
install -m 755 "$build/tools/morvane-render" "$stage/usr/bin/morvane-render"
# Plug-ins are loaded, not run: no execute bit, no debugging symbols.
find "$stage/usr/lib" -type f -name '*.so' -exec chmod 644 {} +
find "$stage/usr/lib" -type d -exec chmod 755 {} +
find "$stage/usr/lib" -type f \( -name '*.ttl' \) -exec chmod 644 {} +
for binary in "$stage/usr/bin/Morvane" "$stage/usr/bin/morvane-render" "$stage/usr/lib/clap/Morvane.clap" \
              "$stage/usr/lib/vst3/Morvane.vst3/Contents/x86_64-linux/Morvane.so" "$stage/usr/lib/lv2/Morvane.lv2/libMorvane.so"; do
    strip --strip-unneeded --remove-section=.comment --remove-section=.note "$binary"
done

"$packaging/manpage.sh" "$stage/usr/bin/morvane-render" "$version" > "$stage/usr/share/man/man1/morvane-render.1"
install -m 644 "$packaging/Morvane.1" "$stage/usr/share/man/man1/Morvane.1"
gzip -9n "$stage/usr/share/man/man1/morvane-render.1" "$stage/usr/share/man/man1/Morvane.1"
install -m 644 "$packaging/morvane-render.bash-completion" "$stage/usr/share/bash-completion/completions/morvane-render"
install -m 644 "$packaging/morvane.desktop" "$stage/usr/share/applications/morvane.desktop"
install -m 644 "$packaging/morvane.svg" "$stage/usr/share/icons/hicolor/scalable/apps/morvane.svg"
install -m 644 "$packaging/copyright" "$stage/usr/share/doc/morvane/copyright"
{
    echo "morvane ($version) unstable; urgency=medium"
    echo
    echo "  * Release $version: VST3, LV2 and CLAP plug-ins, standalone application and"
    echo "    command-line renderer."
    echo
    echo " -- Ostrelle <support@ostrelle.audio>  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n > "$stage/usr/share/doc/morvane/changelog.gz"
chmod 644 "$stage/usr/share/doc/morvane/changelog.gz"

# The shared libraries the binaries need, as Debian names them.
shlibs="$(mktemp -d)"
mkdir -p "$shlibs/debian"
printf 'Source: morvane\n\nPackage: morvane\nArchitecture: amd64\n' > "$shlibs/debian/control"
depends="$(cd "$shlibs" && dpkg-shlibdeps -O --warnings=0 \
    "$stage/usr/bin/Morvane" "$stage/usr/bin/morvane-render" "$stage/usr/lib/clap/Morvane.clap" \
    "$stage/usr/lib/vst3/Morvane.vst3/Contents/x86_64-linux/Morvane.so" "$stage/usr/lib/lv2/Morvane.lv2/libMorvane.so" \
    | sed -n 's/^shlibs:Depends=//p')"
rm -rf "$shlibs"

cat > "$stage/DEBIAN/control" <<CONTROL
Package: morvane
Version: $version
Architecture: amd64
Maintainer: Ostrelle <support@ostrelle.audio>
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Section: sound
Priority: optional
Homepage: https://ostrelle.audio/plugins/morvane
Description: stereo plate reverb plug-in (VST3, LV2, CLAP) and renderer
 Morvane is a stereo plate reverb: a figure-eight plate tank with early
 reflections, damping, modulation, a focus ducker that keeps the reverb out of
 the way of the dry signal, an air shelf and an oversampled warmth stage, with
 27 factory presets.
 .
 This package holds the VST3, LV2 and CLAP plug-ins (in /usr/lib/vst3,
 /usr/lib/lv2 and /usr/lib/clap, where hosts look), the standalone
 application and morvane-render, which runs audio files through the reverb.
CONTROL
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum > DEBIAN/md5sums)
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

deb="$out/morvane_${version}_amd64.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "==> Built $deb"

# The same files for a per-user install, anywhere, without a package manager.
name="morvane-$version-linux-x86_64"
tree="$out/$name"
rm -rf "$tree"
mkdir -p "$tree/bin" "$tree/share"
cp -r "$stage/usr/lib/vst3/Morvane.vst3" "$stage/usr/lib/lv2/Morvane.lv2" "$stage/usr/lib/clap/Morvane.clap" "$tree/"
cp "$stage/usr/bin/Morvane" "$stage/usr/bin/morvane-render" "$tree/bin/"
cp -r "$stage/usr/share/man" "$stage/usr/share/applications" "$stage/usr/share/icons" "$stage/usr/share/bash-completion" "$tree/share/"
cp "$packaging/copyright" "$tree/COPYRIGHT"
install -m 755 "$packaging/install-user.sh" "$tree/install.sh"
tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner -C "$out" -czf "$out/$name.tar.gz" "$name"
echo "==> Built $out/$name.tar.gz"
