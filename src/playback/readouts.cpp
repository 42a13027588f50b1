// SPDX-License-Identifier: GPL-3.0-or-later
// The read-outs: the length of the current CD track and the time played.

#include "window/cdplayer.h"

#include "platform/media/device/time_format.h"
#include "platform/runtime/error_modes.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using platform::Ignore;
using platform::IgnoreTest;
using platform::TimeFormatMilliseconds;
using platform::TimeFormatTmsf;

namespace {
// The time read-out is refreshed every 50 ms while a file plays, but its text
// changes once a second: setting the same text again would repaint it for nothing.
void showTimeRun(QLineEdit* box, const QString& text)
{
    if (box->text() != text) box->setText(text);
}
}  // namespace

void cdplayer::CD_ShowTrackInfo()
{
    if (!state.IsCD) return;
    Ignore([&] { MMControl1->setTimeFormat(TimeFormatMilliseconds); });
    if (IgnoreTest([&] { return MMControl1->Track() <= 1; })) Ignore([&] { MMControl1->setTrack(1); });
    Ignore([&] { MMControl1->setTrack(platform::ToInt32(cboTrack->currentText())); });
    Ignore([&] { lblDurationValue->setText(FormatTime(MMControl1->TrackLength())); });
    Ignore([&] { MMControl1->setTimeFormat(TimeFormatTmsf); });
}

void cdplayer::CD_ShowPosition()
{
    MMControl1->setTimeFormat(TimeFormatMilliseconds);
    showTimeRun(txtTimeRun, "[" + platform::NumberText(state.CurrentTrack) + "]" + "  " +
                                FormatTime(MMControl1->Position() - MMControl1->TrackPosition()));
    MMControl1->setTimeFormat(TimeFormatTmsf);
}

void cdplayer::FILE_ShowPosition() { showTimeRun(txtTimeRun, "    " + FormatTime(MMControl1->Position())); }
