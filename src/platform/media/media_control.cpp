// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/media_control.h"

#include "platform/media/device/time_format.h"
#include "platform/media/device_factory.h"
#include "platform/media/transport_icons.h"
#include "platform/runtime/numbered_error.h"
#include "platform/runtime/off_thread_call.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace platform {

namespace {
constexpr std::int64_t StepMs = 1000;        // what Back and Step move by
constexpr qint64 PrevRepeatWindowMs = 3000;  // a second Prev within this goes back a track
}  // namespace

QString MediaControl::buttonName(Button button)
{
    static const char* const names[ButtonCount] = {"Prev", "Next", "Play", "Pause", "Back",
                                                   "Step", "Stop", "Record", "Eject"};
    return names[static_cast<int>(button)];
}

MediaControl::MediaControl(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < ButtonCount; ++i) {
        const Button which = static_cast<Button>(i);
        auto* b = new QPushButton(this);
        b->setIcon(transportIcon(which));
        b->setAccessibleName(buttonName(which));
        b->setToolTip(buttonName(which));
        b->setObjectName("mm" + buttonName(which));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(b, &QPushButton::clicked, this, [this, which] { press(which); });
        row->addWidget(b);
        buttons_[i] = b;
    }
    updateTimer_.setTimerType(Qt::PreciseTimer);
    connect(&updateTimer_, &QTimer::timeout, this, &MediaControl::onUpdateTimer);
    refreshButtons();
}

MediaControl::~MediaControl() = default;

MciDevice& MediaControl::device() const
{
    if (!device_) throw NumberedError(err::DeviceNotOpen);
    return *device_;
}

void MediaControl::setCommand(const QString& command)
{
    runCommand(command.trimmed().toLower());
    followDevice();
}

void MediaControl::runCommand(const QString& command)
{
    if (command == "open") return open();
    if (command == "close") return close();
    if (command == "play") return device().play();
    if (command == "pause") return device().pause();
    if (command == "stop") return device().stop();
    if (command == "seek") return device().seek(fromFormat(to_));
    if (command == "prev") return prev(false);
    if (command == "next") return next();
    if (command == "back") return stepBy(-StepMs);
    if (command == "step") return stepBy(StepMs);
    if (command == "eject") return eject();
    if (command == "record" || command == "save") {
        device();
        throw NumberedError(err::NotAvailable);
    }
    throw NumberedError(err::NotAvailable);
}

void MediaControl::open()
{
    close();
    const unsigned generation = generation_;
    QPointer<MediaControl> self(this);
    DeviceNotifier notify = [self, generation](DeviceEvent event, int number) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, event, number] {
                if (self) self->onDeviceEvent(generation, event, number);
            },
            Qt::QueuedConnection);
    };
    // Opening waits for the file, the drive and the sound server: the window keeps painting meanwhile,
    // and a server that does not answer fails the open at its deadline without holding the window up.
    std::unique_ptr<MciDevice> opened;
    std::vector<std::int64_t> starts;
    callOffThread([&] {
        opened = openMciDevice(deviceType_, fileName_, std::move(notify));
        for (int t = 1; t <= opened->tracks(); ++t) starts.push_back(opened->trackStartMs(t));
    });
    device_ = std::move(opened);
    trackStarts_ = std::move(starts);
    track_ = 1;
}

void MediaControl::close()
{
    ++generation_;  // events still on their way from the old device are dropped
    device_.reset();
    trackStarts_.clear();
}

// A device that can eject lets its medium go whether or not the tray opens, so it closes
// either way; one that cannot raises NotAvailable and stays open.
void MediaControl::eject()
{
    MciDevice& ejecting = device();
    if (!ejecting.canEject()) {
        ejecting.eject();
        return;
    }
    // The tray may take its time, and events run meanwhile: news from the device, such as the
    // server going away, is stale from here and must not close it in the middle of its eject.
    ++generation_;
    try {
        ejecting.eject();
    } catch (...) {
        close();
        throw;
    }
    close();
}

void MediaControl::onDeviceEvent(unsigned generation, DeviceEvent event, int errorNumber)
{
    if (generation != generation_) return;
    if (event == DeviceEvent::Failed) {
        close();
        followDevice();
        emit Failure(errorNumber);
        return;
    }
    followDevice();
}

void MediaControl::seekKeepingPlay(std::int64_t ms)
{
    const bool playing = device().mode() == MciMode::Playing;
    device().seek(ms);
    if (playing) device().play();
}

void MediaControl::prev(bool byButton)
{
    int track = trackAtMs(device().positionMs(), trackStarts_);
    if (byButton && lastPrevPress_.isValid() && lastPrevPress_.elapsed() < PrevRepeatWindowMs && track > 1) --track;
    seekKeepingPlay(trackStarts_[track - 1]);
}

void MediaControl::next()
{
    const int track = trackAtMs(device().positionMs(), trackStarts_);
    const std::int64_t target =
        track < static_cast<int>(trackStarts_.size()) ? trackStarts_[track] : device().lengthMs();
    seekKeepingPlay(target);
}

void MediaControl::stepBy(std::int64_t ms) { moveTo(device().positionMs() + ms); }

void MediaControl::setTimeFormat(int format)
{
    if (format != TimeFormatMilliseconds && format != TimeFormatTmsf) throw NumberedError(err::NotAvailable);
    timeFormat_ = format;
}

void MediaControl::setTrack(std::int32_t track)
{
    if (track < 1 || track > Tracks()) throw NumberedError(err::NotAvailable, "Parameter out of range.");
    track_ = track;
}

std::int32_t MediaControl::Track() const
{
    device();
    return track_;
}

void MediaControl::setUpdateInterval(int ms)
{
    if (ms < 0 || ms > 65535) throw NumberedError(err::NotAvailable, "Invalid property value");
    updateInterval_ = ms;
    updateAimed_ = false;
    if (ms == 0)
        updateTimer_.stop();
    else
        updateTimer_.start(ms);
    scheduleUpdate(true);
}

void MediaControl::setUpdateStep(int stepMs, int offsetMs)
{
    if (stepMs < 0 || stepMs > 65535) throw NumberedError(err::NotAvailable, "Invalid property value");
    updateStepMs_ = stepMs;
    updateOffsetMs_ = stepMs > 0 ? (offsetMs % stepMs + stepMs) % stepMs : 0;
    scheduleUpdate(true);
}

bool MediaControl::aimedAtPosition() const
{
    return updateStepMs_ > 0 && updateInterval_ > 0 && updateInterval_ < updateStepMs_ && device_ &&
           device_->mode() == MciMode::Playing;
}

// Sets the timer for the next status update. Timed by the interval, the timer runs on undisturbed
// (a command does not shift its beat). Timed by the position, it is aimed just after the next
// crossing, or within the interval when `soon` (the position may just have jumped).
void MediaControl::scheduleUpdate(bool soon)
{
    if (updateInterval_ == 0) {
        updateTimer_.stop();
        updateAimed_ = false;
        return;
    }
    if (!aimedAtPosition()) {
        if (updateAimed_ || !updateTimer_.isActive()) updateTimer_.start(updateInterval_);
        updateAimed_ = false;
        return;
    }
    // The read-out turns when the position passes a crossing; the update comes a little after it,
    // so that the position it reads has passed it even when the timer fires a millisecond early.
    constexpr std::int64_t PastCrossingMs = 2;
    const std::int64_t position = device_->positionMs();
    const std::int64_t step = updateStepMs_;
    const std::int64_t sinceCrossing = position - updateOffsetMs_ - PastCrossingMs;
    const std::int64_t crossings = sinceCrossing >= 0 ? sinceCrossing / step + 1 : -((-sinceCrossing - 1) / step);
    std::int64_t wait = updateOffsetMs_ + crossings * step + PastCrossingMs - position;
    if (soon) wait = std::min<std::int64_t>(wait, updateInterval_);
    updateTimer_.start(static_cast<int>(std::max<std::int64_t>(wait, 1)));
    updateAimed_ = true;
}

void MediaControl::onUpdateTimer()
{
    QPointer<MediaControl> self(this);
    emit StatusUpdate();
    // Aimed again from where the position is now: a listener may have moved it meanwhile, and its
    // own update then showed the new place.
    if (self && (updateAimed_ || aimedAtPosition())) scheduleUpdate(false);
}

void MediaControl::setAutoEnable(bool on)
{
    autoEnable_ = on;
    refreshButtons();
}

MciMode MediaControl::Mode() const { return device_ ? device_->mode() : MciMode::NotOpen; }

std::int32_t MediaControl::toFormat(std::int64_t ms) const
{
    if (timeFormat_ == TimeFormatTmsf) return static_cast<std::int32_t>(msToTmsf(ms, trackStarts_));
    return static_cast<std::int32_t>(ms);
}

std::int32_t MediaControl::durationToFormat(std::int64_t ms) const
{
    if (timeFormat_ != TimeFormatTmsf) return static_cast<std::int32_t>(ms);
    // A length in the track format has no track: minutes, seconds and frames.
    return static_cast<std::int32_t>(packTmsf(framesToTmsf(0, msToCdFrames(ms))));
}

std::int64_t MediaControl::fromFormat(std::int32_t value) const
{
    if (timeFormat_ == TimeFormatTmsf) return tmsfToMs(static_cast<std::uint32_t>(value), trackStarts_);
    return value;
}

std::int32_t MediaControl::Length() const { return durationToFormat(device().lengthMs()); }
std::int32_t MediaControl::Position() const { return toFormat(device().positionMs()); }
std::int32_t MediaControl::Start() const { return toFormat(device().trackStartMs(1)); }
std::int32_t MediaControl::Tracks() const { return device().tracks(); }
std::int32_t MediaControl::TrackLength() const { return durationToFormat(device().trackLengthMs(Track())); }
std::int32_t MediaControl::TrackPosition() const { return toFormat(device().trackStartMs(Track())); }

std::int64_t MediaControl::PositionMs() const { return device().positionMs(); }
std::int64_t MediaControl::LengthMs() const { return device().lengthMs(); }
std::int64_t MediaControl::TrackStartMs(int track) const { return device().trackStartMs(track); }
std::int64_t MediaControl::TrackLengthMs(int track) const { return device().trackLengthMs(track); }
int MediaControl::TrackAtMs(std::int64_t ms) const { return trackAtMs(ms, trackStarts_); }
MediaText MediaControl::Text(int track) const { return device_ ? device_->text(track) : MediaText{}; }

void MediaControl::moveTo(std::int64_t ms)
{
    seekKeepingPlay(std::clamp<std::int64_t>(ms, 0, device().lengthMs()));
    followDevice();
}

void MediaControl::emitClick(Button button, bool& cancel)
{
    switch (button) {
    case Button::Prev: emit PrevClick(cancel); break;
    case Button::Next: emit NextClick(cancel); break;
    case Button::Play: emit PlayClick(cancel); break;
    case Button::Pause: emit PauseClick(cancel); break;
    case Button::Back: emit BackClick(cancel); break;
    case Button::Step: emit StepClick(cancel); break;
    case Button::Stop: emit StopClick(cancel); break;
    case Button::Record: emit RecordClick(cancel); break;
    case Button::Eject: emit EjectClick(cancel); break;
    }
}

void MediaControl::ownAction(Button button)
{
    switch (button) {
    case Button::Prev: prev(true); lastPrevPress_.start(); break;
    case Button::Next: next(); break;
    case Button::Play: device().play(); break;
    case Button::Pause: device().pause(); break;
    case Button::Back: stepBy(-StepMs); break;
    case Button::Step: stepBy(StepMs); break;
    case Button::Stop: device().stop(); break;
    case Button::Record: throw NumberedError(err::NotAvailable);
    case Button::Eject: eject(); break;
    }
}

void MediaControl::press(Button button)
{
    QPointer<MediaControl> self(this);
    bool cancel = false;
    emitClick(button, cancel);
    // The handler may have closed the device or ended the program: then there is nothing left to do.
    if (!self || cancel || !device_) {
        if (self) followDevice();
        return;
    }
    try {
        ownAction(button);
    } catch (const NumberedError& e) {
        followDevice();
        emit Failure(e.number());
        return;
    }
    followDevice();
    if (button == Button::Prev) emit PrevCompleted(0);
    if (button == Button::Next) emit NextCompleted(0);
}

// After a command or news from the device: the buttons follow its mode, and the next status
// update comes soon, as the position may have jumped.
void MediaControl::followDevice()
{
    refreshButtons();
    scheduleUpdate(true);
}

void MediaControl::refreshButtons()
{
    if (!autoEnable_) return;
    const MciMode mode = Mode();
    const bool open = mode != MciMode::NotOpen;
    const bool playing = mode == MciMode::Playing;
    auto enable = [this](Button b, bool on) { button(b)->setEnabled(on); };
    enable(Button::Prev, open);
    enable(Button::Next, open);
    enable(Button::Play, open && !playing);
    enable(Button::Pause, playing);
    enable(Button::Back, open);
    enable(Button::Step, open);
    enable(Button::Stop, open && (playing || mode == MciMode::Paused));
    enable(Button::Record, false);
    enable(Button::Eject, open && device_->canEject());
}

}  // namespace platform
