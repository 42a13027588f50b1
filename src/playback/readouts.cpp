// The read-outs: the length of the current CD track and the time played.

#include "window/cdplayer.h"

#include "platform/error_modes.h"
#include "platform/time_format.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using platform::Ignore;
using platform::IgnoreTest;
using platform::TimeFormatMilliseconds;
using platform::TimeFormatTmsf;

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
    txtTimeRun->setText("[" + platform::NumberText(state.CurrentTrack) + "]" + "  " +
                        FormatTime(MMControl1->Position() - MMControl1->TrackPosition()));
    MMControl1->setTimeFormat(TimeFormatTmsf);
}

void cdplayer::FILE_ShowPosition() { txtTimeRun->setText("    " + FormatTime(MMControl1->Position())); }
