#!/usr/bin/env bash
# Redraws the editor pictures the README shows (docs/*.png) from the editor's own
# snapshot test: run it after changing the editor, then commit the pictures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_TARGETS="morvane_unit_tests" "$root/scripts/build.sh" "$root/build-tests"
"$root/build-tests/tests/morvane_unit_tests" --gtest_filter='EditorSnapshots.*' --gtest_brief=1
for picture in editor-front.png editor-advanced.png editor-front-preset-menu.png; do
    cp "$root/build-tests/test-artefacts/$picture" "$root/docs/$picture"
    echo "==> docs/$picture"
done
