// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which frame of a file the sink played at each frame of a recording of its monitor.
// The file is noise whose samples are never 0 and whose signs are random (bench.wav): a
// run of 32 frames' signs (64 bits) names the place in the file, and the signs survive
// any volume the sound passed through, where the samples themselves would not. The
// recording is cut into runs, each a stretch of the file heard in order; silence and
// anything that is not the file lie between them.

#include <cstdint>
#include <vector>

namespace bench {

class HeardFrames {
public:
    // `file` and `recording` are interleaved 16-bit stereo.
    HeardFrames(const std::vector<std::int16_t>& file, const std::vector<std::int16_t>& recording);

    struct Run {
        std::int64_t recorded;  // its first frame in the recording
        std::int64_t file;      // the file's frame heard there
        std::int64_t frames;
    };
    const std::vector<Run>& runs() const { return runs_; }

    // The file frame heard at (fractional) recording frame `at`; in a silence, the file frame
    // heard next (where a pause or a jump goes on from). -1 when nothing of the file follows.
    double fileFrameAt(double at) const;
    // The recording frames at which file frame `frame` was heard (at the very start of a run, would
    // have been heard).
    std::vector<std::int64_t> recordedFramesOf(std::int64_t frame) const;

private:
    std::vector<Run> runs_;
};

}  // namespace bench
