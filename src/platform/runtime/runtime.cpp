// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/runtime/runtime.h"

#include "platform/runtime/numbered_error.h"

#include <cmath>
#include <limits>

namespace platform {

QString NumberText(double n)
{
    // The sign is written by hand so that zero and positive numbers get a blank; with 15
    // significant digits 0.1 gives " 0.1", 1e20 gives " 1e+20", and -0.0 fails n < 0, so it gives
    // " 0".
    const QString digits = QString::number(std::fabs(n), 'g', 15);
    return (n < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + digits;
}

double TextValue(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool digits = false;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) { ++i; digits = true; }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) { ++i; digits = true; }
    }
    // No exponent is scanned, so "  -12.5abc" gives -12.5, "1e5" gives 1, and "-" or "." gives 0.
    if (!digits) return 0.0;
    return text.mid(start, i - start).toDouble();
}

namespace {
double roundHalfEven(double value)
{
    if (!std::isfinite(value)) throw NumberedError(err::Overflow);
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff < 0.5) return floor;
    if (diff > 0.5) return floor + 1.0;
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, while -2.5 has floor -3, which
    // is odd, so it gives -2.
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

template <typename Int>
Int toWhole(double value)
{
    const double rounded = roundHalfEven(value);
    // The range is checked after rounding: for an int16, 32766.5 becomes 32766 and fits, while
    // 32767.5 becomes 32768 and raises Overflow.
    if (rounded < static_cast<double>(std::numeric_limits<Int>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<Int>::max()))
        throw NumberedError(err::Overflow);
    return static_cast<Int>(rounded);
}
}  // namespace

double NumberFromText(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Unlike TextValue, the whole trimmed text must be a number, so "12abc" and an empty text both
    // raise TypeMismatch.
    if (!ok) throw NumberedError(err::TypeMismatch);
    return value;
}

std::int16_t ToInt16(double value) { return toWhole<std::int16_t>(value); }
std::int32_t ToInt32(double value) { return toWhole<std::int32_t>(value); }
std::int16_t ToInt16(const QString& text) { return ToInt16(NumberFromText(text)); }
std::int32_t ToInt32(const QString& text) { return ToInt32(NumberFromText(text)); }

}  // namespace platform
