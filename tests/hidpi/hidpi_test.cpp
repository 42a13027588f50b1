// SPDX-License-Identifier: GPL-3.0-or-later
// The window on a screen of twice the usual density: the whole layout doubles
// in device pixels, nothing runs into its neighbour and the pictures are drawn
// for the denser screen rather than blown up.
#include "window/cdplayer.h"

#include "support/messages.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <map>
#include <vector>

namespace {

using platform::MediaControl;

constexpr double Density = 2.0;

class HiDpi : public ::testing::Test {
protected:
    void SetUp() override
    {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_DOUBLE_EQ(w.devicePixelRatio(), Density) << "QT_SCALE_FACTOR=2 did not reach the window";
    }

    // The CD panel with every read-out shown.
    void showEveryReadout()
    {
        w.state.IsCD = platform::True16;
        Bool16 full = platform::False16;
        w.ResetPanel(full);
        w.lblDevice->setText("CD Player");
        w.lblDurationValue->setText("74:59");
        w.lblTotalTrack->setText("Total tracks:  99");
        w.txtTimeRun->setText("[99]  74:59");
        w.txtTimeRun->show();
        w.cboTrack->addItem("99");
    }

    std::vector<QPushButton*> pictureButtons() const
    {
        std::vector<QPushButton*> buttons{w.cmdDeviceCDPlayer, w.cmdDeviceWave, w.cmdDeviceMidi, w.cmdStop, w.cmdExit};
        for (int i = 0; i < MediaControl::ButtonCount; ++i)
            buttons.push_back(w.MMControl1->button(static_cast<MediaControl::Button>(i)));
        return buttons;
    }

    testsupport::MessageCapture messages;
    cdplayer w;
};

TEST_F(HiDpi, TheClientAreaDoublesInDevicePixels)
{
    EXPECT_EQ(w.centralWidget()->size(), QSize(342, 239));  // device-independent pixels, as at 96 dpi
    const QImage client = w.centralWidget()->grab().toImage();
    EXPECT_EQ(client.size(), QSize(684, 478));
    EXPECT_DOUBLE_EQ(client.devicePixelRatio(), Density);
    // Each control keeps its place in the design, twice as many pixels to a side.
    for (QWidget* c :
         std::initializer_list<QWidget*>{w.Frame1, w.cmdExit, w.MMControl1, w.Frame2, w.prgVolume, w.cmdVolInc}) {
        const QImage picture = c->grab().toImage();
        EXPECT_EQ(picture.size(), c->size() * 2) << c->objectName().toStdString();
    }
    EXPECT_EQ(w.cmdExit->geometry(), QRect(272, 16, 33, 33));
    EXPECT_EQ(w.cmdVolInc->geometry(), QRect(232, 104, 33, 15));
}

// Where the design puts two controls over each other (buttons sharing an edge, the transparent
// "Track No." label reaching into its neighbours), by how much, in pixels at 96 dpi, rounded up.
int designedOverlap(const std::map<QWidget*, QRect>& design, QWidget* a, QWidget* b)
{
    if (!design.count(a) || !design.count(b)) return 0;
    const QRect both = design.at(a).intersected(design.at(b));
    if (both.isEmpty()) return 0;
    return (std::min(both.width(), both.height()) + 14) / 15;
}

TEST_F(HiDpi, NothingOverlapsAndEveryCaptionFits)
{
    showEveryReadout();
    // The design's places in twips: left, top, width, height.
    const std::map<QWidget*, QRect> design{
        {w.Frame1, {120, 120, 4935, 1335}}, {w.Frame2, {120, 1560, 4935, 1935}},
        {w.lblDevice, {360, 360, 1605, 315}}, {w.cmdDeviceCDPlayer, {2160, 240, 500, 500}},
        {w.cmdDeviceWave, {2640, 240, 500, 500}}, {w.cmdDeviceMidi, {3120, 240, 500, 500}},
        {w.cmdStop, {3600, 240, 500, 500}}, {w.cmdExit, {4080, 240, 500, 500}},
        {w.MMControl1, {360, 840, 4335, 420}}, {w.lblDuration, {120, 480, 1665, 255}},
        {w.lblDurationValue, {2040, 480, 1095, 165}}, {w.lbltimerun, {120, 840, 1095, 255}},
        {w.txtTimeRun, {1320, 840, 975, 285}}, {w.lbltrackno, {2280, 840, 1095, 255}},
        {w.cboTrack, {3360, 840, 645, 315}}, {w.lblTotalTrack, {120, 1200, 1635, 255}},
        {w.lblvolume, {120, 1560, 735, 255}}, {w.prgVolume, {1080, 1560, 1695, 195}},
        {w.cmdVolDec, {2880, 1560, 495, 210}}, {w.cmdVolInc, {3480, 1560, 495, 225}}};

    for (QWidget* parent : std::initializer_list<QWidget*>{w.centralWidget(), w.Frame1, w.Frame2}) {
        std::vector<QWidget*> shown;
        for (QWidget* c : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (c->isVisible()) shown.push_back(c);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            QWidget* a = shown[i];
            EXPECT_TRUE(parent->rect().contains(a->geometry())) << a->objectName().toStdString() << " leaves its frame";
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                QWidget* b = shown[j];
                const QRect both = a->geometry().intersected(b->geometry());
                const int overlap = both.isEmpty() ? 0 : std::min(both.width(), both.height());
                EXPECT_LE(overlap, designedOverlap(design, a, b))
                    << a->objectName().toStdString() << " overlaps " << b->objectName().toStdString();
            }
        }
    }
    // The transparent label's caption itself stays clear of both neighbours.
    const QFontMetrics trackNo(w.lbltrackno->font());
    EXPECT_LE(w.lbltrackno->x() + trackNo.horizontalAdvance(w.lbltrackno->text()), w.cboTrack->x());
    EXPECT_GE(w.lbltrackno->x(), w.txtTimeRun->geometry().right());

    for (QLabel* l : w.findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty()) continue;
        EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), l->width())
            << l->objectName().toStdString() << " cuts \"" << l->text().toStdString() << "\" short";
    }
    // The widest texts the read-outs show: devices, lengths of files up to hours, CD times.
    struct Texts { QWidget* readout; QStringList widest; int margins; };
    for (const Texts& t : {Texts{w.lblDevice, {"CD Player", "WaveAudio", "Sequencer", "WAVEAUDIO", "SEQUENCER"}, 0},
                           Texts{w.lblDurationValue, {"74:59", "9:59:59"}, 0},
                           Texts{w.txtTimeRun, {"[99]  74:59", "[1]  1:14:59", "    9:59:59"}, 4}}) {  // 2 px a side
        const QFontMetrics m(t.readout->font());
        for (const QString& text : t.widest)
            EXPECT_LE(m.horizontalAdvance(text), t.readout->width() - t.margins)
                << t.readout->objectName().toStdString() << " cuts \"" << text.toStdString() << "\" short";
    }
    for (QGroupBox* f : {w.Frame1, w.Frame2})
        EXPECT_LT(QFontMetrics(f->font()).horizontalAdvance(f->title()), f->width());
    for (QPushButton* b : {w.cmdVolDec, w.cmdVolInc}) {
        const QFontMetrics m(b->font());
        EXPECT_LE(m.horizontalAdvance(b->text()), b->width() - 4) << b->objectName().toStdString();
        EXPECT_LE(m.ascent(), b->height() - 2) << b->objectName().toStdString();
    }
}

TEST_F(HiDpi, PicturesAreDrawnForTheDenserScreen)
{
    struct Picture { const char* name; QIcon icon; QSize shown; };
    std::vector<Picture> pictures{{"window icon", w.windowIcon(), QSize(32, 32)}};
    for (QPushButton* b : pictureButtons())
        pictures.push_back({qPrintable(b->objectName()), b->icon(), b->iconSize()});
    for (const Picture& p : pictures) {
        // A drawing of its own at twice the size, never a small one stretched.
        const QList<QSize> drawn = p.icon.availableSizes();
        ASSERT_FALSE(drawn.isEmpty()) << p.name;
        const QSize largest = *std::max_element(drawn.begin(), drawn.end(),
                                                [](QSize a, QSize b) { return a.width() < b.width(); });
        EXPECT_GE(largest.width(), p.shown.width() * 2) << p.name;
        EXPECT_GE(largest.height(), p.shown.height() * 2) << p.name;
        const QPixmap dense = p.icon.pixmap(p.shown, Density);
        EXPECT_DOUBLE_EQ(dense.devicePixelRatio(), Density) << p.name;
        EXPECT_EQ(dense.size(), p.shown * 2) << p.name;
    }
}

}  // namespace
