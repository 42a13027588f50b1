// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one interface behind which every media device sits. Devices speak
// milliseconds from the start of their media; the media control turns them
// into the time format the window asked for.

#include "platform/sound/device_event.h"

#include <QString>

#include <cstdint>

namespace platform {

enum class MciMode : int {
    NotOpen = 524,
    Stopped = 525,
    Playing = 526,
    Recording = 527,
    Seeking = 528,
    Paused = 529,
    Open = 530,
};

// A title and a performer, as a disc's CD-Text gives them; empty when unknown.
struct MediaText {
    QString title;
    QString performer;
};

class MciDevice {
public:
    virtual ~MciDevice() = default;

    virtual MciMode mode() const = 0;
    virtual std::int64_t lengthMs() const = 0;
    // The position heard now.
    virtual std::int64_t positionMs() const = 0;

    // Plays from the current position to the end; playing again goes on undisturbed.
    virtual void play() = 0;
    // Silences at once and keeps the position; from stopped it just becomes paused.
    virtual void pause() = 0;
    virtual void stop() = 0;
    // Moves to a position and stops there.
    virtual void seek(std::int64_t ms) = 0;

    // Track devices override these; a file is one track.
    virtual int tracks() const { return 1; }
    virtual std::int64_t trackStartMs(int track) const;
    virtual std::int64_t trackLengthMs(int track) const;
    // Devices that have a tray open it and close; others raise NotAvailable.
    virtual bool canEject() const { return false; }
    virtual void eject();
    // What the media says of itself (track 0: the whole disc); files say nothing.
    virtual MediaText text(int track) const
    {
        (void)track;
        return {};
    }
};

}  // namespace platform
