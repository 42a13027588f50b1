// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes through the Standard MIDI File reader: a good file comes back as a song whose
// events are in time order within its length; anything else raises InvalidFilename.
#include "platform/media/midi/smf.h"
#include "platform/runtime/numbered_error.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace platform;
    try {
        const smf::Song song = smf::parseSmf(std::span(data, size));
        std::int64_t last = 0;
        for (const smf::Event& e : song.events) {
            if (e.timeNs < last || e.timeNs > song.lengthNs) std::abort();
            if (e.kind == smf::EventKind::SysEx && std::size_t(e.sysexOffset) + e.sysexSize > song.sysexBytes.size())
                std::abort();
            last = e.timeNs;
            (void)smf::frameAt(e.timeNs, 44100);
        }
        (void)song.lengthMs();
    } catch (const NumberedError& e) {
        if (e.number() != err::InvalidFilename) std::abort();
    }
    return 0;
}
