// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/transport_icons.h"
#include "platform/widgets/painted_icon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {
// One paint call: the pixel size of the device painted on and the mode asked for.
struct Painted {
    QSize pixels;
    QIcon::Mode mode;
};

// A square filled black on a 10-unit canvas, noting each time it is painted.
QIcon recordingIcon(std::vector<Painted>& log, bool paintsDisabled)
{
    // The 10×10 fill covers the whole 10-unit canvas; only 16×16 is declared as a size, and
    // paintsDisabled decides whether the painter is asked for the Disabled picture itself.
    return paintedIcon(
        [&log](QPainter& g, QIcon::Mode mode) {
            // The device's own size is logged, so asking for 20×20 records 20×20 although the
            // drawing is in 10 units.
            log.push_back({QSize(g.device()->width(), g.device()->height()), mode});
            g.fillRect(QRectF(0, 0, 10, 10), Qt::black);
        },
        10, {QSize(16, 16)}, paintsDisabled);
}

QRgb centre(const QPixmap& picture)
{
    // A QPixmap has no pixel access, so the picture is converted to an image first.
    const QImage image = picture.toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}
}  // namespace

TEST(PaintedIcon, PaintsEachSizeOnlyWhenAskedAndOnce)
{
    std::vector<Painted> log;
    const QIcon icon = recordingIcon(log, true);
    EXPECT_TRUE(log.empty()) << "painted before anything was shown";

    // The repeated 20×20 request must come from the first painting: three requests, two sizes, two
    // paints.
    EXPECT_EQ(icon.pixmap(QSize(20, 20)).size(), QSize(20, 20));
    EXPECT_EQ(icon.pixmap(QSize(20, 20)).size(), QSize(20, 20));
    EXPECT_EQ(icon.pixmap(QSize(40, 40)).size(), QSize(40, 40));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].pixels, QSize(20, 20));
    EXPECT_EQ(log[1].pixels, QSize(40, 40));
    // Sizes painted on demand are not added to the declared list.
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(16, 16)});
}

TEST(PaintedIcon, TheDisabledPictureIsPaintedOrDimmedByTheStyle)
{
    struct Case {
        bool paintsDisabled;
        QIcon::Mode paintedFor;
    };
    // Asked for a disabled pixmap, a painter that paints disabled pictures is called with
    // Disabled; one that does not is called with Normal and the style dims its result.
    for (const Case c : {Case{true, QIcon::Disabled}, Case{false, QIcon::Normal}}) {
        std::vector<Painted> log;
        const QIcon icon = recordingIcon(log, c.paintsDisabled);
        const QPixmap disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled);
        ASSERT_EQ(log.size(), 1u) << c.paintsDisabled;
        EXPECT_EQ(log[0].mode, c.paintedFor) << c.paintsDisabled;
        if (!c.paintsDisabled) {
            // The style's dimmed version: no longer the black that was painted.
            EXPECT_NE(centre(disabled), centre(icon.pixmap(QSize(16, 16))));
            // The dimmed picture must still be visible, not turned transparent.
            EXPECT_GT(qAlpha(centre(disabled)), 0);
        }
    }
}

TEST(PaintedIcon, TransportPicturesAreBlackAndGreyWhenDisabled)
{
    const QIcon play = transportIcon(MediaControl::Button::Play);
    // qRgb carries full alpha, so both centre pixels must be fully opaque as well as the exact
    // colour.
    EXPECT_EQ(centre(play.pixmap(QSize(32, 32))), qRgb(0, 0, 0));
    EXPECT_EQ(centre(play.pixmap(QSize(32, 32), QIcon::Disabled)), qRgb(128, 128, 128));
}
