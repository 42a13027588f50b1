#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the build folder with CPack and checks it as the archive
# would: lintian finds no error, the dependencies name the libraries the binary links
# (from dpkg-shlibdeps), FluidSynth and a soundfont, and the package holds the player,
# its launcher, icons, metainfo, copyright and changelog.
set -euo pipefail
build=${1:?build directory}
app_id=${2:?application id}

out=$(mktemp -d /tmp/cdplayer-deb.XXXXXX)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; fail "cpack"; }
debs=("$out"/*.deb)
[[ ${#debs[@]} == 1 && -s ${debs[0]} ]] || fail "cpack made ${#debs[@]} packages"
deb=${debs[0]}
package=$(dpkg-deb -f "$deb" Package)
echo "built $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in "libfluidsynth3" "timgm6mb-soundfont | fluid-soundfont-gm" "libqt6widgets6 (>=" "libcdio19 (>=" \
              "libc6 (>="; do
  [[ $depends == *"$needed"* ]] || fail "Depends lacks '$needed'"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/cdplayer ./usr/share/applications/$app_id.desktop ./usr/share/metainfo/$app_id.metainfo.xml \
            ./usr/share/icons/hicolor/scalable/apps/$app_id.svg ./usr/share/icons/hicolor/48x48/apps/$app_id.png \
            ./usr/share/doc/$package/copyright ./usr/share/doc/$package/changelog.Debian.gz \
            ./usr/share/man/man1/cdplayer.1.gz; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done

report=$(lintian --no-tag-display-limit "$deb" 2>&1 | grep -v "running with root privileges" || true)
[[ -n $report ]] && echo "$report"
if grep -q "^E:" <<<"$report"; then fail "lintian reports errors"; fi
echo "package test passed"
