#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the built player into a fresh prefix and checks what a desktop
# needs from it: the binary, the launcher, the globe icon at every size and
# the AppStream metadata, each accepted by the freedesktop validators.
set -euo pipefail
build=${1:?build directory}
app_id=${2:?application id}

prefix=$(mktemp -d /tmp/cdplayer-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
share=$prefix/share
desktop=$share/applications/$app_id.desktop
metainfo=$share/metainfo/$app_id.metainfo.xml
icons=$share/icons/hicolor

[[ -x $prefix/bin/cdplayer ]] || fail "no binary in bin/"
for f in "$desktop" "$metainfo" "$icons/scalable/apps/$app_id.svg"; do
  [[ -s $f ]] || fail "missing ${f#"$prefix"/}"
done

desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the launcher"
appstreamcli validate --no-net --strict "$metainfo" || fail "appstreamcli rejects the metainfo"
# The tree check also ties the metainfo to its launcher and icon.
appstreamcli validate-tree --no-net --strict "$prefix" || fail "appstreamcli rejects the installed tree"

entry() { sed -n "s/^$1=//p" "$desktop"; }
# The launcher hands over the files or URIs it opens, as "Open With" and an inserted CD do.
[[ $(entry Exec) == "cdplayer %U" ]] || fail "Exec is '$(entry Exec)'"
[[ -x $prefix/bin/$(entry Exec | cut -d' ' -f1) ]] || fail "Exec names no installed binary"
[[ $(entry Icon) == "$app_id" ]] || fail "Icon is '$(entry Icon)'"
[[ $(entry Categories) == "AudioVideo;Audio;Player;" ]] || fail "Categories are '$(entry Categories)'"
mime_types="audio/x-wav;audio/midi;application/x-cue;x-content/audio-cdda;"
[[ $(entry MimeType) == "$mime_types" ]] || fail "MimeType is '$(entry MimeType)'"
# Each type by the name this system's shared-mime-info gives it, not an alias; the metainfo lists the same.
for type in ${mime_types//;/ }; do
  grep -q "<mime-type type=\"$type\">" /usr/share/mime/packages/freedesktop.org.xml || fail "$type is not a canonical type"
done
provided=$(sed -n 's#.*<mediatype>\(.*\)</mediatype>.*#\1#p' "$metainfo" | tr '\n' ';')
[[ $provided == "$mime_types" ]] || fail "the metainfo provides '$provided'"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" || fail "metainfo names another launcher"

# The globe at each fixed size: square, transparent outside, blue sea, green land.
rgba() {  # red,green,blue,alpha of one pixel, 0 to 255
  local f="round(255*p{$2,$3}"
  convert "$1" -format "%[fx:${f}.r)],%[fx:${f}.g)],%[fx:${f}.b)],%[fx:${f}.a)]" info:
}
for size in 16 32 48; do
  png=$icons/${size}x${size}/apps/$app_id.png
  [[ -s $png ]] || fail "missing ${size}x$size icon"
  [[ $(identify -format '%m %wx%h' "$png") == "PNG ${size}x$size" ]] || fail "$png is $(identify -format '%m %wx%h' "$png")"
  # Points on the 32-unit drawing: a corner, open sea, the western land.
  at() { rgba "$png" $(($1 * size / 32)) $(($2 * size / 32)); }
  [[ $(at 0 0) == *,0 ]] || fail "$size px corner is $(at 0 0), not transparent"
  [[ $(at 16 24) == "0,0,255,255" ]] || fail "$size px sea is $(at 16 24)"
  [[ $(at 10 13) == "0,160,0,255" ]] || fail "$size px land is $(at 10 13)"
done
echo "install test passed"
