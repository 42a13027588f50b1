#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real player under Xvfb, checks its title and size, saves a
# screenshot and leaves through File > Exit as a user would. A third argument
# scales the screen (QT_SCALE_FACTOR): every size is then that many times larger.
set -euo pipefail
binary=${1:?path to cdplayer}
out=${2:-$(pwd)}
scale=${3:-1}
shot=$out/smoke.png
(( scale == 1 )) || shot=$out/smoke-${scale}x.png

# Xvfb picks a free display and writes its number once it is ready. Without -noreset it would
# reset when the first client (xdpyinfo below) leaves and turn the player away meanwhile.
ready=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$ready" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 100); do [[ -s "$ready" ]] && break; sleep 0.1; done
display=:$(head -1 "$ready")
rm -f "$ready"
player=""
cleanup() {
  [[ -n "$player" ]] && kill "$player" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true  # gone, display and all, before the next test starts its own
}
trap cleanup EXIT
export DISPLAY=$display
xdpyinfo >/dev/null 2>&1 || { echo "FAIL: Xvfb did not start"; exit 1; }

env -u QT_QPA_PLATFORM QT_SCALE_FACTOR="$scale" "$binary" &
player=$!
window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --onlyvisible --name '^Mavo Cd Player 1\.0 $' 2>/dev/null | head -1) && [[ -n "$window" ]] && break
  sleep 0.1
done
[[ -n "$window" ]] || { echo "FAIL: no window titled 'Mavo Cd Player 1.0 '"; exit 1; }

title=$(xdotool getwindowname "$window")
[[ "$title" == "Mavo Cd Player 1.0 " ]] || { echo "FAIL: title is '$title'"; exit 1; }

eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window at $X,$Y size ${WIDTH}x$HEIGHT"
(( WIDTH == 342 * scale )) || { echo "FAIL: width $WIDTH, expected $((342 * scale))"; exit 1; }
# The client area is 239 pixels high below the menu bar.
(( HEIGHT > 239 * scale && HEIGHT < (239 + 40) * scale )) || { echo "FAIL: height $HEIGHT"; exit 1; }
[[ "$X" == 0 && "$Y" == 0 ]] || { echo "FAIL: window not at the top-left corner"; exit 1; }

import -window root "$shot"
[[ -s "$shot" ]] || { echo "FAIL: no screenshot"; exit 1; }

xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key --window "$window" alt+f
sleep 0.3
xdotool key --window "$window" e 2>/dev/null || true
for _ in $(seq 1 50); do kill -0 "$player" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$player" 2>/dev/null; then echo "FAIL: File > Exit did not end the player"; exit 1; fi
wait "$player" || { echo "FAIL: the player exited with an error"; exit 1; }
player=""
echo "smoke test passed; screenshot in $shot"
