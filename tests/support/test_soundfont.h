// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The soundfont that every measurement of MIDI sound was written against, installed by
// scripts/ensure-deps. Tests name it, so that they hear the same whatever other
// soundfonts the machine has and whichever of them the search list would pick.

#include <QtGlobal>

namespace testsupport {

inline constexpr char TestSoundfont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The General MIDI soundfonts that users have, each where its Debian package puts it.
inline constexpr const char* UserSoundfonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",         // timgm6mb-soundfont
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",       // fluid-soundfont-gm
    "/usr/share/sounds/sf3/MuseScore_General.sf3",  // musescore-general-soundfont-small
};

inline void useTestSoundfont() { qputenv("CDPLAYER_SOUNDFONT", TestSoundfont); }

// Names another soundfont for as long as it lives, then the test soundfont again.
class UsingSoundfont {
public:
    explicit UsingSoundfont(const char* path) { qputenv("CDPLAYER_SOUNDFONT", path); }
    ~UsingSoundfont() { useTestSoundfont(); }
    UsingSoundfont(const UsingSoundfont&) = delete;
    UsingSoundfont& operator=(const UsingSoundfont&) = delete;
};

}  // namespace testsupport
