// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/cdplayer.h"

#include "support/messages.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

using namespace platform;

// Visibility as the design sets it, whether or not the window is on screen.
bool shown(const QWidget* w) { return !w->isHidden(); }

TEST(Window, StateAndPanelRightAfterStartUp)
{
    cdplayer w;
    EXPECT_EQ(w.state.IsCD, 0);
    EXPECT_EQ(w.state.IsWave, 0);
    EXPECT_EQ(w.state.IsMidi, 0);
    EXPECT_EQ(w.state.TrackCount, 0);
    EXPECT_EQ(w.state.CurrentTrack, 0);
    EXPECT_EQ(w.state.CdVolume, 50000);
    EXPECT_EQ(w.state.hWaveOut, 0u);
    EXPECT_EQ(w.state.WaveLevel, "");
    // The open dialog starts as the window's own CommonDialog1.
    EXPECT_EQ(w.state.OpenDialog, &w.CommonDialog1);
    EXPECT_EQ(w.state.VolumeControl.lMaximum, 0);
    // The bar's 0..2000 scale is what the volume tests convert levels into.
    EXPECT_FLOAT_EQ(w.prgVolume->Max(), 2000.0f);
    EXPECT_FLOAT_EQ(w.prgVolume->Min(), 0.0f);
    EXPECT_FALSE(w.MMControl1->Notify());
    EXPECT_FALSE(w.MMControl1->Wait());
    EXPECT_EQ(w.pos(), QPoint(0, 0));

    EXPECT_TRUE(w.cmdDeviceCDPlayer->isEnabled());
    EXPECT_TRUE(w.cmdDeviceWave->isEnabled());
    EXPECT_TRUE(w.cmdDeviceMidi->isEnabled());
    EXPECT_EQ(w.lblDevice->text(), "");
    EXPECT_TRUE(shown(w.MMControl1));
    for (QWidget* hidden : std::initializer_list<QWidget*>{w.cboTrack, w.txtTimeRun, w.prgVolume, w.cmdVolInc,
                                                           w.cmdVolDec, w.lblDuration, w.lblDurationValue, w.lbltimerun,
                                                           w.lbltrackno, w.lblTotalTrack, w.lblvolume, w.cmdcdLoad})
        EXPECT_FALSE(shown(hidden)) << hidden->objectName().toStdString();
    for (QWidget* always : std::initializer_list<QWidget*>{w.lblDevice, w.cmdStop, w.cmdExit, w.Frame1, w.Frame2})
        EXPECT_TRUE(shown(always)) << always->objectName().toStdString();
    EXPECT_FALSE(w.cboTrack->isEnabled());
    EXPECT_EQ(w.cboTrack->count(), 0);
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::NotOpen);
}

TEST(Window, LayoutFollowsTheDesignAt96Dpi)
{
    cdplayer w;
    // The pixel rectangles below hold only at 96 dpi, so any other resolution stops the test here.
    ASSERT_EQ(w.logicalDpiX(), 96);
    EXPECT_EQ(w.windowTitle(), "Mavo Cd Player 1.0 ");
    EXPECT_EQ(w.centralWidget()->size(), QSize(342, 239));
    // Neither a minimise nor a maximise button is offered.
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(w.windowIcon().isNull());

    struct Place { QWidget* widget; QRect px; };
    // Twips / 15, rounded.
    for (const Place& p : {Place{w.Frame1, {8, 8, 329, 89}}, Place{w.lblDevice, {24, 24, 107, 21}},
                           Place{w.cmdDeviceCDPlayer, {144, 16, 33, 33}}, Place{w.cmdDeviceWave, {176, 16, 33, 33}},
                           Place{w.cmdDeviceMidi, {208, 16, 33, 33}}, Place{w.cmdStop, {240, 16, 33, 33}},
                           Place{w.cmdExit, {272, 16, 33, 33}}, Place{w.MMControl1, {24, 56, 289, 28}},
                           Place{w.cmdcdLoad, {296, 56, 41, 17}}, Place{w.Frame2, {8, 104, 329, 129}},
                           Place{w.txtTimeRun, {88, 56, 65, 19}}, Place{w.cboTrack, {224, 56, 43, 21}},
                           Place{w.prgVolume, {72, 104, 113, 13}}, Place{w.cmdVolDec, {192, 104, 33, 14}},
                           Place{w.cmdVolInc, {232, 104, 33, 15}}})
        EXPECT_EQ(p.widget->geometry(), p.px) << p.widget->objectName().toStdString();

    // geometry() is relative to the parent, so each widget checked here has its place above
    // measured inside the widget it sits in.
    EXPECT_EQ(w.Frame1->parentWidget(), w.centralWidget());
    EXPECT_EQ(w.MMControl1->parentWidget(), w.Frame1);
    EXPECT_EQ(w.cboTrack->parentWidget(), w.Frame2);

    struct Text { QString actual; QString expected; };
    for (const Text& t : {Text{w.Frame1->title(), "CD Player"}, Text{w.Frame2->title(), "Track Information :"},
                          Text{w.lblDuration->text(), "Duration Of Track :"}, Text{w.lbltimerun->text(), "Time Run :"},
                          Text{w.lbltrackno->text(), "Track No."}, Text{w.lblTotalTrack->text(), "Total tracks:"},
                          Text{w.lblvolume->text(), "Volume"}, Text{w.cmdcdLoad->text(), "Command1"},
                          Text{w.cmdVolDec->text(), "-"}, Text{w.cmdVolInc->text(), "+"},
                          Text{w.cboTrack->currentText(), "Combo1"}, Text{w.prgVolume->toolTip(), "Volume"}})
        EXPECT_EQ(t.actual, t.expected);

    // The device label is bold at 8.25 pt, and the frames and the volume button are at 9.75 pt.
    EXPECT_TRUE(w.lblDevice->font().bold());
    EXPECT_DOUBLE_EQ(w.lblDevice->font().pointSizeF(), 8.25);
    EXPECT_DOUBLE_EQ(w.Frame1->font().pointSizeF(), 9.75);
    EXPECT_DOUBLE_EQ(w.cmdVolInc->font().pointSizeF(), 9.75);
    EXPECT_EQ(w.palette().color(QPalette::Window), QColor(192, 192, 192));

    // Exactly two menus, with & marking the Alt accelerators that the keyboard tests press.
    const QList<QAction*> menus = w.menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), "&File");
    EXPECT_EQ(menus[1]->text(), "&Help");
    EXPECT_EQ(w.exit->text(), "&Exit");
    EXPECT_EQ(w.About->text(), "&About");
}

TEST(Window, FramesAndTheTimeBoxAreDrawnInTheirColours)
{
    cdplayer w;
    const QColor darkRed(128, 0, 0), lineGrey(128, 128, 128), lightGrey(192, 192, 192);
    for (QGroupBox* frame : {w.Frame1, w.Frame2}) {
        SCOPED_TRACE(frame->objectName().toStdString());
        const QImage drawn = frame->grab().toImage();
        const QFontMetrics metrics(frame->font());
        // The caption takes the top font height of the frame's image; the border line runs at half
        // that height.
        const int captionBottom = metrics.height();
        const int lineY = metrics.height() / 2;
        int redInCaption = 0, redElsewhere = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.pixelColor(x, y) == darkRed) ++(y < captionBottom ? redInCaption : redElsewhere);
        EXPECT_GT(redInCaption, 0) << "the caption is dark red";
        EXPECT_EQ(redElsewhere, 0);
        // A grey line all round, broken behind the caption.
        EXPECT_EQ(drawn.pixelColor(2, lineY), lineGrey);
        EXPECT_EQ(drawn.pixelColor(drawn.width() - 3, lineY), lineGrey);
        EXPECT_EQ(drawn.pixelColor(0, drawn.height() - 3), lineGrey);
        EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() - 1), lineGrey);
        // At x = 8 the caption covers the line, so the grey must not show there.
        EXPECT_NE(drawn.pixelColor(8, lineY), lineGrey) << "the line runs on under the caption";
    }
    // The time box is drawn light grey just inside its edge.
    EXPECT_EQ(w.txtTimeRun->grab().toImage().pixelColor(1, 1), lightGrey);
}

TEST(Window, TheCdReadOutsShowTheirTextInTheDesignedFont)
{
    cdplayer w;
    w.show();
    // isVisible() below holds only once the window is on screen, so the test waits for it to be
    // exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.state.IsCD = True16;
    Bool16 full = False16;
    w.ResetPanel(full);
    // ResetPanel hides the time box, as ResetPanelForDevice checks, so it is shown again here to
    // check its font.
    w.txtTimeRun->show();
    for (QWidget* readout : std::initializer_list<QWidget*>{w.txtTimeRun, w.cboTrack, w.cboTrack->lineEdit()}) {
        ASSERT_TRUE(readout->isVisible()) << readout->objectName().toStdString();
        EXPECT_TRUE(readout->font().bold()) << readout->objectName().toStdString();
        EXPECT_DOUBLE_EQ(readout->font().pointSizeF(), 8.25) << readout->objectName().toStdString();
    }
}

TEST(Window, EveryControlHasANameForScreenReaders)
{
    cdplayer w;
    struct Named { QWidget* widget; const char* name; };
    for (const Named& n : {Named{w.cmdDeviceCDPlayer, "CD Player"}, Named{w.cmdDeviceWave, "Wave"},
                           Named{w.cmdDeviceMidi, "Midi"}, Named{w.cmdStop, "Stop"}, Named{w.cmdExit, "Exit"},
                           Named{w.prgVolume, "Volume"}, Named{w.txtTimeRun, "Time Run"}}) {
        EXPECT_EQ(n.widget->accessibleName(), n.name);
        // Every control in this list has a tooltip, except the time box; the buttons carry no
        // text, so their accessible name is what a screen reader has.
        EXPECT_EQ(n.widget->toolTip().isEmpty(), n.widget == w.txtTimeRun);
        if (auto* b = qobject_cast<QPushButton*>(n.widget)) EXPECT_TRUE(b->text().isEmpty());
    }
    // Indexed by MediaControl::Button from 0 to ButtonCount − 1, so the names follow the order of
    // the enum.
    const char* transport[] = {"Prev", "Next", "Play", "Pause", "Back", "Step", "Stop", "Record", "Eject"};
    for (int i = 0; i < MediaControl::ButtonCount; ++i)
        EXPECT_EQ(w.MMControl1->button(static_cast<MediaControl::Button>(i))->accessibleName(), transport[i]);
    // The label is the buddy of the track list, and the list carries the label's text as its own
    // name.
    EXPECT_EQ(w.lbltrackno->buddy(), w.cboTrack);
    EXPECT_EQ(w.cboTrack->accessibleName(), "Track No.");
    EXPECT_EQ(w.cmdVolDec->accessibleName(), "Volume down");
    EXPECT_EQ(w.cmdVolInc->accessibleName(), "Volume up");
    EXPECT_TRUE(w.lblvolume->accessibleName().isEmpty());  // plain labels speak their caption
}

TEST(Window, ReadOutsAreNamedAndReadAsText)
{
    cdplayer w;
    w.lblTotalTrack->setText("Total tracks:  7");
    w.lblDurationValue->setText("03:25");
    struct Readout { QWidget* widget; const char* name; QString text; };
    for (const Readout& r :
         {Readout{w.lblDevice, "Device", ""}, Readout{w.lblDurationValue, "Duration Of Track", "03:25"},
          Readout{w.lblTotalTrack, "Total tracks", "Total tracks:  7"}, Readout{w.txtTimeRun, "Time Run", ""}}) {
        // Each readout is reached through Qt's accessibility layer and must give a name, a text
        // interface whose length matches its text, and a read-only state.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(r.widget);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), r.name);
        QAccessibleTextInterface* text = a->textInterface();
        ASSERT_NE(text, nullptr) << r.name;
        EXPECT_EQ(text->characterCount(), r.text.size()) << r.name;
        EXPECT_EQ(text->text(0, text->characterCount()), r.text) << r.name;
        EXPECT_TRUE(a->state().readOnly) << r.name;
    }
    w.lblDevice->setText("CD Player");  // the text follows the caption
    // Nine characters, the length of "CD Player", read back after the caption changed.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w.lblDevice)->textInterface()->text(0, 9), "CD Player");
}

// One set of device flags. The name becomes the suffix of the test's name through the naming
// lambda of the instantiation.
struct PanelCase {
    const char* name;
    Bool16 isCD, isWave, isMidi;
};

class ResetPanelForDevice : public ::testing::TestWithParam<PanelCase> {};

TEST_P(ResetPanelForDevice, ArrangesTheDevicePanel)
{
    const PanelCase c = GetParam();
    testsupport::MessageCapture messages;
    cdplayer w;
    w.state.IsCD = c.isCD;
    w.state.IsWave = c.isWave;
    w.state.IsMidi = c.isMidi;
    // The track list, the time box and the load button are filled or shown first, so the test can
    // see ResetPanel clear and hide them.
    w.cboTrack->addItem("1");
    w.cboTrack->setEnabled(true);
    w.txtTimeRun->show();
    w.cmdcdLoad->show();
    Bool16 full = False16;
    w.ResetPanel(full);

    // With False, ResetPanel leaves the flag as it was, disables the three device buttons and
    // arranges the panel. Only the CD case shows the track and volume controls.
    EXPECT_EQ(full, False16);
    EXPECT_FALSE(w.cmdDeviceCDPlayer->isEnabled());
    EXPECT_FALSE(w.cmdDeviceWave->isEnabled());
    EXPECT_FALSE(w.cmdDeviceMidi->isEnabled());
    EXPECT_TRUE(shown(w.lblDuration));
    EXPECT_TRUE(shown(w.lblDurationValue));
    EXPECT_EQ(w.lblDurationValue->text(), "");
    EXPECT_TRUE(shown(w.lbltimerun));
    EXPECT_FALSE(shown(w.txtTimeRun));
    EXPECT_FALSE(shown(w.cmdcdLoad));
    EXPECT_EQ(w.cboTrack->count(), 0);
    EXPECT_FALSE(w.cboTrack->isEnabled());
    const bool cd = c.isCD != 0;
    EXPECT_EQ(shown(w.lblTotalTrack), cd);
    EXPECT_EQ(shown(w.lbltrackno), cd);
    EXPECT_EQ(shown(w.lblvolume), cd);
    EXPECT_EQ(shown(w.cboTrack), cd);
    EXPECT_EQ(shown(w.cmdVolInc), cd);
    EXPECT_EQ(shown(w.cmdVolDec), cd);
    EXPECT_EQ(shown(w.prgVolume), cd);
    // The device flags are never changed by the panel.
    EXPECT_EQ(w.state.IsCD, c.isCD);
    EXPECT_EQ(w.state.IsWave, c.isWave);
    EXPECT_EQ(w.state.IsMidi, c.isMidi);

    // With True, the reset is full: the device buttons are enabled again, the device controls are
    // hidden, the label is emptied and the transport control stays.
    full = True16;
    w.ResetPanel(full);
    EXPECT_TRUE(w.cmdDeviceCDPlayer->isEnabled());
    EXPECT_TRUE(w.cmdDeviceMidi->isEnabled());
    EXPECT_FALSE(shown(w.lblDuration));
    EXPECT_FALSE(shown(w.cboTrack));
    EXPECT_FALSE(shown(w.prgVolume));
    EXPECT_EQ(w.lblDevice->text(), "");
    EXPECT_TRUE(shown(w.MMControl1));
}

// Four cases, one for each device flag set on its own and one with none set.
INSTANTIATE_TEST_SUITE_P(Flags, ResetPanelForDevice,
                         ::testing::Values(PanelCase{"CD", True16, False16, False16},
                                           PanelCase{"Wave", False16, True16, False16},
                                           PanelCase{"Midi", False16, False16, True16},
                                           PanelCase{"None", False16, False16, False16}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Window, ResetPanelLeavesTheTrackListAloneForFiles)
{
    cdplayer w;
    w.state.IsWave = True16;
    w.cboTrack->show();
    w.prgVolume->show();
    Bool16 full = False16;
    w.ResetPanel(full);
    // For a file, ResetPanel(False) does not hide the track list and the bar when they are already
    // shown; the parametrised test sees them hidden only because they start hidden.
    EXPECT_TRUE(shown(w.cboTrack));
    EXPECT_TRUE(shown(w.prgVolume));
}

TEST(Window, AboutShowsFourLinesUnderTheApplicationTitle)
{
    testsupport::MessageCapture messages;
    cdplayer w;
    w.About->trigger();
    ASSERT_EQ(messages.messages.size(), 1u);
    const MessageRecord& m = messages.messages[0];
    EXPECT_EQ(m.title, "Mavo Cd Player");
    EXPECT_EQ(m.style, MsgBoxStyle::OkOnly);
    // The lines are split on carriage return, QChar 13, alone; no line feed may appear.
    const QStringList lines = m.text.split(QChar(13));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_FALSE(m.text.contains('\n'));
    EXPECT_TRUE(lines[0].contains("Copyright"));
    EXPECT_TRUE(lines[1].contains('@'));
    EXPECT_EQ(lines[2], "This program is freeware");
    EXPECT_TRUE(lines[3].endsWith(":-)"));
}

// Runs `action` inside the event loop and tells whether the application was asked to quit.
bool quitsAfter(const std::function<void()>& action)
{
    // Queued with a zero delay, so the action runs once exec() has started the loop.
    QTimer::singleShot(0, action);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // After 5 s the loop is made to exit with 99, so an action that never quits fails the test and
    // does not hang it.
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(5000);
    // True only when the loop ended with code 0. The watchdog is a local and is stopped when it
    // goes out of scope, so it cannot end a later loop.
    return QCoreApplication::exec() == 0;
}

TEST(Window, EveryWayOutClosesTheWindowAndQuits)
{
    testsupport::MessageCapture messages;
    struct Way { const char* name; std::function<void(cdplayer&)> leave; };
    for (const Way& way : {Way{"close box", [](cdplayer& w) { w.close(); }},
                           Way{"Exit button", [](cdplayer& w) { w.cmdExit->click(); }},
                           Way{"File Exit", [](cdplayer& w) { w.exit->trigger(); }}}) {
        cdplayer w;
        w.show();
        QSignalSpy closed(&w, &QObject::destroyed);
        bool quit = quitsAfter([&] {
            way.leave(w);
            // The Exit button must quit the application by itself, so the test adds no exit for
            // it. For the other two ways the test ends the loop itself, with 0 only when the
            // window has gone from the screen.
            if (way.name != std::string("Exit button")) QCoreApplication::exit(w.isVisible() ? 1 : 0);
        });
        EXPECT_TRUE(quit) << way.name;
        EXPECT_FALSE(w.isVisible()) << way.name;
    }
    EXPECT_TRUE(messages.messages.empty());  // the shutdown's failures with nothing open are silent
}

}  // namespace
