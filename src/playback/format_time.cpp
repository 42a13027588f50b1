// SPDX-License-Identifier: GPL-3.0-or-later
// Milliseconds as the text of track lengths and times played: [H:]MM:SS.

#include "window/cdplayer.h"

#include <cmath>

namespace {
// Pads one-digit values: 7 gives "07" and 12 gives "12"; zero and negative values give "00".
QString twoDigits(int value)
{
    if (value >= 10) return QString::number(value);
    if (value > 0) return "0" + QString::number(value);
    return "00";
}
}  // namespace

// Example: 3725000 ms gives s 3725 and h 1, then 125 seconds left, so m 2 and sec 5, which reads
// "1:02:05"; the hour part appears only when h > 0.
QString cdplayer::FormatTime(std::int32_t ms)
{
    std::int32_t s = platform::ToInt32(ms / 1000.0);
    const std::int16_t h = platform::ToInt16(std::floor(s / 3600.0));
    s = s % 3600;
    const std::int16_t m = platform::ToInt16(std::floor(s / 60.0));
    s = s % 60;
    const std::int16_t sec = static_cast<std::int16_t>(s);
    QString text;
    if (h > 0) text = QString::number(h) + ":";
    text += twoDigits(m);
    text += ":";
    text += twoDigits(sec);
    return text;
}
