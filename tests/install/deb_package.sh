#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the build folder with CPack and checks it as the archive
# would: lintian finds no error, the dependencies name the libraries the binary links
# (from dpkg-shlibdeps), FluidSynth and a soundfont, and the package holds the player,
# its disc-reading module, its launcher, icons, metainfo, copyright and changelog; the player,
# unpacked, loads that module when it opens a disc.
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
module=$(grep -E '^\./usr/lib/([^/]+/)?cdplayer/libcdplayer-cdio\.so$' <<<"$contents") ||
  fail "the package lacks the disc-reading module"

# The unpacked player opens a disc image from its command line with the module beside it.
dpkg-deb -x "$deb" "$out/root"
head -c $((2352 * 150)) /dev/zero >"$out/disc.bin"
printf 'FILE "disc.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n' >"$out/disc.cue"
QT_QPA_PLATFORM=offscreen "$out/root/usr/bin/cdplayer" "$out/disc.cue" &
player=$!
loaded=no
for _ in $(seq 1 50); do
  if grep -qF "$out/root/${module#./}" "/proc/$player/maps" 2>/dev/null; then loaded=yes; break; fi
  sleep 0.1
done
kill "$player" 2>/dev/null || true
wait "$player" 2>/dev/null || true
[[ $loaded == yes ]] || fail "the unpacked player did not load ${module#./} for a disc"

report=$(lintian --no-tag-display-limit "$deb" 2>&1 | grep -v "running with root privileges" || true)
[[ -n $report ]] && echo "$report"
if grep -q "^E:" <<<"$report"; then fail "lintian reports errors"; fi
echo "package test passed"
