// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers for numbers and texts, shared by every part of the program.

#include <QString>

#include <cstdint>

namespace platform {

// 16-bit booleans: True is -1, False is 0; any non-zero value reads as true.
using Bool16 = std::int16_t;
inline constexpr Bool16 True16 = -1;
inline constexpr Bool16 False16 = 0;
inline constexpr Bool16 toBool16(bool b) { return b ? True16 : False16; }

// Decimal text with a blank in the sign position for zero and positive numbers: 3 -> " 3", -2 -> "-2".
QString NumberText(double n);

// The number at the start of a text, leading blanks skipped, "." as decimal point; 0 when there is none.
double TextValue(const QString& text);

// Whole-number conversions: nearest, halves to even; out of range raises Overflow,
// a text that is not a number raises TypeMismatch.
std::int16_t ToInt16(double value);
std::int32_t ToInt32(double value);
std::int16_t ToInt16(const QString& text);
std::int32_t ToInt32(const QString& text);

// A text read as a number, as an assignment of text to a number does.
double NumberFromText(const QString& text);

}  // namespace platform
