// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Standard MIDI Files. The reader turns a file of format 0, 1 or 2 into one
// list of the events a synthesizer needs, in playing order, each with its
// exact time from the start of the song, and the song's length.
//
// Times are whole nanoseconds, rounded once from the exact tempo map, so an
// event's sample frame at any rate is exact to well below one frame.
// A format 2 file holds independent patterns; the reader plays its first.
// Anything that is not a well-formed file raises NumberedError(InvalidFilename).

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace platform::smf {

enum class EventKind : std::uint8_t {
    Channel,     // a channel message: note, controller, program, pressure, pitch bend
    SysEx,       // a complete system exclusive message
    Tempo,       // a tempo change (it already shaped every time; kept for reference)
    EndOfTrack,  // where one track ends
};

struct Event {
    std::int64_t timeNs = 0;  // from the start of the song
    std::int64_t tick = 0;    // in the file's own division
    EventKind kind = EventKind::Channel;
    std::uint8_t status = 0;  // Channel: 0x80..0xEF, the channel in the low nibble
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    std::uint16_t track = 0;
    std::uint32_t tempo = 0;        // Tempo: microseconds per quarter note
    std::uint32_t sysexOffset = 0;  // SysEx: its bytes in Song::sysexBytes, without F0 and the closing F7
    std::uint32_t sysexSize = 0;

    int channel() const { return status & 0x0F; }
    int command() const { return status & 0xF0; }
};

struct Song {
    int format = 0;
    int trackCount = 0;  // tracks played (1 for a format 2 file)
    std::uint16_t division = 0;
    std::vector<Event> events;  // in playing order; events at the same tick keep track order, then file order
    std::vector<std::uint8_t> sysexBytes;
    std::int64_t lengthNs = 0;  // where the last track ends

    std::int64_t lengthMs() const;
};

// Reads a file held in memory.
Song parseSmf(std::span<const std::uint8_t> bytes);
// Reads a file; a missing or unreadable file raises InvalidFilename too.
Song readSmfFile(const QString& fileName);

// The sample frame nearest to a time, at `rate` frames per second.
std::int64_t frameAt(std::int64_t timeNs, int rate);

}  // namespace platform::smf
