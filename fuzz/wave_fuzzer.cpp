// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a .wav through the WaveAudio device's file: opened, read to the end in
// the stream's blocks, sought back into the middle and read again. A file that does not
// open raises InvalidFilename and nothing else.
#include "fuzz_file.h"

#include "platform/media/wave/wave_file.h"
#include "platform/runtime/numbered_error.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace platform;
    const QString path = fuzz::writeInput("input.wav", data, size);
    try {
        WaveFile file(path);
        constexpr std::size_t Block = 1024;
        // A header may claim far more than the bytes hold: reading stops at the bytes.
        constexpr std::int64_t MostFrames = 1 << 20;
        const AudioFormat format = file.format();
        std::vector<std::byte> out(Block * format.bytesPerFrame());
        std::int64_t read = 0;
        while (read < MostFrames) {
            const std::size_t got = file.read(out.data(), Block);
            if (got > Block) std::abort();
            if (got == 0) break;
            read += std::int64_t(got);
        }
        file.seek(file.frames() / 2);
        if (file.read(out.data(), Block) > Block) std::abort();
    } catch (const NumberedError& e) {
        if (e.number() != err::InvalidFilename) std::abort();
    }
    return 0;
}
