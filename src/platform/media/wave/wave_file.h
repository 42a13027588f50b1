// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A WAV file opened for playing: checked, positioned and read as the sound stream wants
// it, a mono file spread over two channels. Needs no sound server.

#include "platform/sound/sound_output.h"

#include <QByteArray>
#include <QString>
#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class WaveFile {
public:
    // A file that is missing, unreadable, not a WAV or holds no sound raises InvalidFilename.
    explicit WaveFile(const QString& fileName);

    std::int64_t frames() const { return info_.frames; }
    int rate() const { return info_.samplerate; }
    // What the stream plays: a mono file plays on both sides.
    AudioFormat format() const { return format_; }

    // Moves to a frame (0..frames()). Some codecs (GSM 6.10) cannot seek: the file is
    // then opened again and read up to the frame.
    void seek(std::int64_t frame);
    // Reads up to `count` frames in format(); fewer at the end of the file or when it went bad.
    std::size_t read(void* out, std::size_t count);

private:
    struct Closer {
        void operator()(SNDFILE* file) const { sf_close(file); }
    };
    template <typename Sample>
    std::size_t readFrames(Sample* out, std::size_t count);
    template <typename Sample>
    std::size_t readInterleaved(Sample* out, std::size_t count);
    template <typename Sample>
    std::vector<Sample>& monoBlock();

    QByteArray path_;
    SF_INFO info_{};
    std::unique_ptr<SNDFILE, Closer> file_;
    AudioFormat format_;
    // The reader's: a mono block before it becomes stereo.
    std::vector<std::int16_t> monoShorts_;
    std::vector<float> monoFloats_;
};

}  // namespace platform
