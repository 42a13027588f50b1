// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/runtime/numbered_error.h"
#include "platform/runtime/runtime.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(NumberText, ReservesTheSignPosition)
{
    // Non-negative numbers get a space where a minus sign would go, so 3 becomes " 3" while -2
    // stays "-2" at the same width.
    EXPECT_EQ(NumberText(3), " 3");
    EXPECT_EQ(NumberText(0), " 0");
    EXPECT_EQ(NumberText(-2), "-2");
    EXPECT_EQ(NumberText(30277), " 30277");
    EXPECT_EQ(NumberText(2.5), " 2.5");
}

TEST(TextValue, ReadsTheLeadingNumber)
{
    struct Case { const char* text; double value; };
    // Leading spaces are skipped, and reading stops at the first character that cannot continue a
    // number. Text with no leading number, including the empty string, reads as 0.
    for (const Case& c : {Case{"12", 12}, Case{"  5", 5}, Case{"3.25abc", 3.25}, Case{"-4", -4}, Case{"", 0},
                          Case{"Combo1", 0}, Case{".5", 0.5}, Case{"7 tracks", 7}})
        EXPECT_DOUBLE_EQ(TextValue(c.text), c.value) << c.text;
}

TEST(WholeNumbers, RoundHalvesToEven)
{
    struct Case { double in; int out; };
    // Exact halves go to the even neighbour, so 2.5 gives 2, 3.5 gives 4 and 0.5 gives 0.
    for (const Case& c : {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{-3.5, -4}, Case{1.49, 1}, Case{1.51, 2},
                          Case{0.5, 0}, Case{32767.4, 32767}})
        EXPECT_EQ(ToInt16(c.in), c.out) << c.in;
    EXPECT_EQ(ToInt32(2147483647.0), 2147483647);
}

TEST(WholeNumbers, OutOfRangeOrNotANumberRaises)
{
    auto number = [](auto f) {
        try { f(); } catch (const NumberedError& e) { return e.number(); }
        return 0;
    };
    // 32767.5 rounds to the even 32768, one past the 16-bit maximum.
    EXPECT_EQ(number([] { ToInt16(32767.5); }), err::Overflow);
    EXPECT_EQ(number([] { ToInt16(-32769.0); }), err::Overflow);
    EXPECT_EQ(number([] { ToInt32(2147483648.0); }), err::Overflow);
    EXPECT_EQ(number([] { ToInt16(QString("abc")); }), err::TypeMismatch);
    EXPECT_EQ(number([] { ToInt16(QString("")); }), err::TypeMismatch);
    EXPECT_EQ(ToInt16(QString(" 12 ")), 12);
    // Text is read as a number first, then rounded the same way, so "4.5" goes to 4.
    EXPECT_EQ(ToInt16(QString("4.5")), 4);
}
