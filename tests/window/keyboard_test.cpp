// SPDX-License-Identifier: GPL-3.0-or-later
// The window from the keyboard alone: Tab walks every button and shows where
// it is, Space and Enter press, Alt opens the menus, Escape closes nothing.
#include "window/cdplayer.h"

#include "support/messages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <vector>

namespace {

using platform::MediaControl;

// The window on screen and active, arranged for a CD, with every button enabled at once (no single
// state of the player enables them all) so that one walk covers them all.
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        w.state.IsCD = platform::True16;
        Bool16 full = platform::False16;
        w.ResetPanel(full);
        for (int i = 0; i < MediaControl::ButtonCount; ++i)
            w.MMControl1->button(static_cast<MediaControl::Button>(i))->setEnabled(true);
        w.cmdDeviceCDPlayer->setEnabled(true);
        w.cmdDeviceWave->setEnabled(true);
        w.cmdDeviceMidi->setEnabled(true);
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    // Every button a user can press, in the order the window reads: left to right, top to bottom.
    std::vector<QPushButton*> pressable() const
    {
        std::vector<QPushButton*> buttons{w.cmdDeviceCDPlayer, w.cmdDeviceWave, w.cmdDeviceMidi, w.cmdStop, w.cmdExit};
        for (int i = 0; i < MediaControl::ButtonCount; ++i)
            buttons.push_back(w.MMControl1->button(static_cast<MediaControl::Button>(i)));
        buttons.push_back(w.cmdVolDec);
        buttons.push_back(w.cmdVolInc);
        return buttons;
    }

    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::activePopupWidget();
        if (!target) target = QApplication::focusWidget();
        if (!target) target = &w;
        QTest::keyClick(target, static_cast<Qt::Key>(k), modifiers);
    }

    testsupport::MessageCapture messages;
    cdplayer w;
};

TEST_F(KeyboardTest, TabVisitsEveryButtonInReadingOrderAndShowsTheFocus)
{
    const std::vector<QPushButton*> expected = pressable();
    for (QPushButton* b : expected) ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->objectName().toStdString();

    w.cmdDeviceCDPlayer->setFocus(Qt::OtherFocusReason);
    key(Qt::Key_Tab, Qt::ShiftModifier);  // from the last control, so the next Tab starts the round
    std::vector<QPushButton*> visited;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        key(Qt::Key_Tab);
        auto* b = qobject_cast<QPushButton*>(QApplication::focusWidget());
        ASSERT_NE(b, nullptr) << "Tab " << i + 1 << " left the buttons for "
                              << QApplication::focusWidget()->objectName().toStdString();
        visited.push_back(b);
        // The focused button looks different from the same button without focus.
        const QImage focused = b->grab().toImage();
        w.setFocus(Qt::OtherFocusReason);
        b->clearFocus();
        const QImage plain = b->grab().toImage();
        EXPECT_NE(focused, plain) << b->objectName().toStdString() << " shows no focus";
        b->setFocus(Qt::TabFocusReason);
    }
    EXPECT_EQ(visited, expected);
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected.front()) << "Tab goes round";
}

TEST_F(KeyboardTest, SpaceEnterAndReturnPressTheFocusedButton)
{
    for (QPushButton* b : pressable()) {
        QObject::disconnect(b, &QPushButton::clicked, nullptr, nullptr);  // the press itself, not its handler
        b->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(b->hasFocus()) << b->objectName().toStdString();
        QSignalSpy clicked(b, &QPushButton::clicked);
        for (int k : {Qt::Key_Space, Qt::Key_Enter, Qt::Key_Return}) {
            const qsizetype before = clicked.size();
            key(k);
            EXPECT_EQ(clicked.size(), before + 1) << b->objectName().toStdString() << " key " << k;
        }
    }
}

TEST_F(KeyboardTest, AltOpensTheMenusByTheirAccelerators)
{
    struct Accelerator { Qt::Key key; QMenu* menu; };
    for (const Accelerator& a : {Accelerator{Qt::Key_F, w.file}, Accelerator{Qt::Key_H, w.help}}) {
        w.cmdStop->setFocus(Qt::TabFocusReason);
        key(a.key, Qt::AltModifier);
        EXPECT_TRUE(a.menu->isVisible()) << a.menu->objectName().toStdString();
        EXPECT_EQ(QApplication::activePopupWidget(), a.menu);
        key(Qt::Key_Escape);
        EXPECT_FALSE(a.menu->isVisible());
        EXPECT_TRUE(w.isVisible());
    }
}

TEST_F(KeyboardTest, EscapeNeverClosesTheWindow)
{
    w.cboTrack->setEnabled(true);
    w.cboTrack->addItem("1");
    std::vector<QWidget*> places{&w, w.cboTrack};
    for (QPushButton* b : pressable()) places.push_back(b);
    for (QWidget* place : places) {
        place->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Escape);
        QCoreApplication::processEvents();
        ASSERT_TRUE(w.isVisible()) << "Escape on " << place->objectName().toStdString();
    }
    // The open track list takes Escape for itself and the window stays.
    w.cboTrack->setFocus(Qt::TabFocusReason);
    w.cboTrack->showPopup();
    key(Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(messages.messages.empty());
}

}  // namespace
