#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real player and leaves it on its idle window: nothing of the synthesizer may be
# loaded then (no FluidSynth, no soundfont), whichever soundfonts the machine has, and nothing
# for reading discs (libcdio comes with the first disc).
set -euo pipefail
binary=${1:?path to cdplayer}
QT_QPA_PLATFORM=offscreen "$binary" &
player=$!
trap 'kill "$player" 2>/dev/null || true; wait "$player" 2>/dev/null || true' EXIT
sleep 3  # well past the window's start, and past anything started after it
kill -0 "$player" || { echo "FAIL: the player ended at start"; exit 1; }
maps=$(cat "/proc/$player/maps")
files=$(ls -l "/proc/$player/fd" 2>/dev/null || true)
grep -q "libQt6Widgets" <<<"$maps" || { echo "FAIL: could not read the player's mappings"; exit 1; }
if grep -q "libfluidsynth" <<<"$maps"; then echo "FAIL: FluidSynth is loaded on the idle window"; exit 1; fi
if grep -qE "\.sf[23]" <<<"$maps$files"; then echo "FAIL: a soundfont is open on the idle window"; exit 1; fi
if grep -q "libcdio" <<<"$maps"; then echo "FAIL: libcdio is loaded on the idle window"; exit 1; fi
echo "idle start: no FluidSynth, no soundfont, no libcdio"
