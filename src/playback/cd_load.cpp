// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing the CD: the mixer, the panel, loading the disc, and choosing a track.

#include "window/cdplayer.h"

#include "platform/media/device/time_format.h"
#include "platform/runtime/error_modes.h"
#include "platform/runtime/numbered_error.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using platform::False16;
using platform::True16;

namespace {
// Marks a load in progress, so that a second press waits for none and touches nothing.
class LoadGuard {
public:
    // Sets the flag on creation and clears it when the guard is destroyed, so an exception cannot
    // leave a load marked as running.
    explicit LoadGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~LoadGuard() { flag_ = false; }
    LoadGuard(const LoadGuard&) = delete;
    LoadGuard& operator=(const LoadGuard&) = delete;

private:
    bool& flag_;
};

// The list shows track numbers; a disc's CD-Text titles go to each item's tooltip and
// accessible description.
void describeTracks(QComboBox& list, const platform::MediaControl& control)
{
    for (int i = 0; i < list.count(); ++i) {
        // Item i holds track i + 1, and items for tracks with no title are left without a tooltip.
        const QString title = control.Text(i + 1).title;
        if (title.isEmpty()) continue;
        list.setItemData(i, title, Qt::ToolTipRole);
        list.setItemData(i, title, Qt::AccessibleDescriptionRole);
    }
}
}  // namespace

void cdplayer::ShowTrackInList(int track)
{
    // Track numbers count from 1 and must have an item in the list.
    if (track < 1 || track > cboTrack->count())
        throw platform::NumberedError(platform::err::InvalidPropertyArrayIndex);
    cboTrack->setCurrentIndex(track - 1);
    // Also puts the item's text in the combo's edit field.
    cboTrack->setEditText(cboTrack->itemText(track - 1));
}

void cdplayer::cmdDeviceCDPlayer_Click()
{
    state.IsCD = True16;
    state.IsWave = False16;
    state.IsMidi = False16;
    lblDevice->setText("CD Player");
    CD_Prepare();
    // Runs the load handler as if the load button had been pressed.
    cmdcdLoad->click();
}

void cdplayer::CD_Prepare()
{
    if (MIXER_Open()) {
        Bool16 full = False16;
        ResetPanel(full);
    }
}

void cdplayer::cmdCDLoad_Click()
{
    // processEvents inside the load can run a queued click again; the flag makes that nested call
    // return without doing anything.
    if (loading_) return;
    LoadGuard guard(loading_);
    // The first function runs the load; if it raises an error, the second one reports it.
    platform::OnErrorGoTo(
        [&] {
            MMControl1->setDeviceType("CDAudio");
            MMControl1->setUpdateInterval(0);
            MMControl1->show();
            MMControl1->setAutoEnable(true);
            cmdcdLoad->hide();
            MMControl1->setTimeFormat(platform::TimeFormatMilliseconds);
            MMControl1->setCommand("Open");
            MMControl1->setCommand("pause");
            state.TrackCount = platform::ToInt16(MMControl1->Tracks());
            // Sets the seek target to the disc's start, given in milliseconds by the format set
            // above.
            MMControl1->setTo(MMControl1->Start());
            MMControl1->setCommand("Seek");
            // Pending events run here; clicks wait until the load is done.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            cboTrack->clear();
            // Adds one item per track, numbered "1" to TrackCount.
            for (int i = 1; i <= state.TrackCount; ++i) cboTrack->addItem(QString::number(i));
            describeTracks(*cboTrack, *MMControl1);
            ShowTrackInList(1);
            CD_ShowTrackInfo();
            Bool16 cancel = False16;
            mmControl1_PrevClick(cancel);
            lblTotalTrack->setText(QStringLiteral("Total tracks:") + " " + platform::NumberText(state.TrackCount));
            cboTrack->setEnabled(true);
            txtTimeRun->setText("[0]  00:00");
            txtTimeRun->show();
        },
        [&] { ShowMciError(); });
}

void cdplayer::mmControl1_PrevClick(Bool16& Cancel)
{
    (void)Cancel;
    MMControl1->setUpdateInterval(0);
    MMControl1->setCommand("Prev");
}

void cdplayer::cbotrack_click()
{
    // Turns the typed track number into a zero-based index: "3" gives 2.
    const std::int16_t index = platform::ToInt16(platform::TextValue(cboTrack->currentText()) - 1);
    if (index < -1 || index >= cboTrack->count())
        throw platform::NumberedError(platform::err::InvalidPropertyArrayIndex);
    cboTrack->setCurrentIndex(index);
    CD_ShowTrackInfo();
    MMControl1->setCommand("pause");
    // In TMSF format, a target of n means track n at its start, so the seek goes to the chosen
    // track.
    MMControl1->setTimeFormat(platform::TimeFormatTmsf);
    MMControl1->setUpdateInterval(1000);
    MMControl1->setTo(cboTrack->currentIndex() + 1);
    MMControl1->setCommand("Seek");
    state.CurrentTrack = platform::ToInt16(cboTrack->currentIndex() + 1);
    MMControl1->setTrack(state.CurrentTrack);
    txtTimeRun->setText("[0]  00:00");
    // The list is disabled while the chosen track plays.
    cboTrack->setEnabled(false);
    MMControl1->setCommand("Play");
}
