// SPDX-License-Identifier: GPL-3.0-or-later
// Building the window from its design: controls, menus and the wiring of
// every event to its handler.

#include "window/cdplayer.h"

#include "platform/runtime/error_modes.h"
#include "platform/widgets/flat_button.h"
#include "platform/widgets/frame_box.h"
#include "platform/widgets/message_box.h"
#include "window/pictures.h"
#include "window/readout_accessible.h"
#include "window/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

using platform::ReportUntrapped;

namespace {
// Grey fills the window, the edit boxes and the volume buttons; dark red is the frame caption
// colour.
const QColor LightGrey(192, 192, 192);
const QColor DarkRed(128, 0, 0);

// The captions were measured for a narrow sans serif: a face with Arial's widths fits them in
// their boxes, where a wide one such as DejaVu Sans cuts "Duration Of Track :" short. Without
// any of these faces the style hint takes the system's sans serif.
QFont boldFont(double points)
{
    QFont font;
    font.setStyleHint(QFont::SansSerif);
    font.setFamilies({"Liberation Sans", "Arimo", "Arial"});
    font.setBold(true);
    font.setPointSizeF(points);
    return font;
}

// The time box and the track box stay hidden until a device is chosen, and no control shown at
// start uses their size of font. A line edit lays its text out, and so loads its font, as soon as
// it is given one: these two take theirs when first shown, which spares the start a font.
void setFontWhenShown(QWidget* w, const QFont& font)
{
    // The filter is parented to its control, so it is freed with the control even if the control
    // is never shown; returning false lets the Show event go on to the control.
    class FontOnShow : public QObject {
    public:
        FontOnShow(QWidget* w, QFont font) : QObject(w), font_(std::move(font)) { w->installEventFilter(this); }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show) {
                static_cast<QWidget*>(watched)->setFont(font_);
                watched->removeEventFilter(this);
                // deleteLater, because the object is still running its own eventFilter.
                deleteLater();
            }
            return false;
        }

    private:
        QFont font_;
    };
    new FontOnShow(w, font);  // owned by the control
}

// Positions and sizes are given in the design's twips; the widget is passed so the conversion can
// be made for that widget.
void place(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(window::twipsRect(left, top, width, height, w));
}

QGroupBox* frame(QWidget* parent, const QString& caption, int left, int top, int width, int height)
{
    auto* f = new platform::FrameBox(caption, DarkRed, parent);
    f->setFont(boldFont(9.75));
    place(f, left, top, width, height);
    return f;
}

QLabel* label(QWidget* parent, const QString& caption, int left, int top, int width, int height)
{
    auto* l = new QLabel(caption, parent);
    l->setFont(boldFont(8.25));
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(l, left, top, width, height);
    return l;
}

// Every picture button is 500 by 500 twips; the tooltip also becomes the accessible name, so
// screen readers announce the same word.
QPushButton* pictureButton(QWidget* parent, const QIcon& picture, const QString& tooltip, int left, int top)
{
    auto* b = new QPushButton(parent);
    b->setIcon(picture);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    place(b, left, top, 500, 500);
    // The icon is 6 pixels smaller each way than the button, and the button has its size only once
    // place has run.
    b->setIconSize(b->size() - QSize(6, 6));
    return b;
}

QPushButton* volumeButton(QWidget* parent, const QString& caption, int left, int top, int width, int height)
{
    auto* b = new platform::FlatButton(caption, LightGrey, parent);
    b->setFont(boldFont(9.75));
    place(b, left, top, width, height);
    return b;
}

// A window is no dialog: its buttons take Enter only when asked to, as they take Space.
void pressWithEnter(QWidget* window)
{
    // Only buttons that exist now are affected, so the constructor calls this after the controls
    // and menus are built.
    for (QPushButton* b : window->findChildren<QPushButton*>()) b->setAutoDefault(true);
}

// Forwards the signal's arguments to the member handler and runs it inside ReportUntrapped, so an
// error that no handler trapped is reported there.
template <typename... Args>
auto guarded(cdplayer* w, void (cdplayer::*handler)(Args...))
{
    return [w, handler](Args... args) { ReportUntrapped([&] { (w->*handler)(args...); }); };
}

// Media control events carry a boolean Cancel flag that the handler may set. A handler that an
// error abandoned has already said so: the button's own action, which would only fail again and
// say it a second time, does not run after it.
auto guardedCancel(cdplayer* w, void (cdplayer::*handler)(Bool16&))
{
    return [w, handler](bool& cancel) {
        // The handler starts with the control's own cancel value.
        Bool16 Cancel = platform::toBool16(cancel);
        bool finished = false;
        ReportUntrapped([&] {
            (w->*handler)(Cancel);
            finished = true;
        });
        // Example: a handler that throws leaves finished false, so cancel is true even with Cancel
        // 0; a handler that finishes with Cancel 0 lets the button's action run.
        cancel = Cancel != 0 || !finished;
    };
}
}  // namespace

// Order matters: pressWithEnter must see every button, the fixed-size constraint needs the layout
// that setCentralWidget filled, and Form_Load runs last, once the controls exist and their
// handlers are connected.
cdplayer::cdplayer(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("cdplayer");
    setWindowTitle("Mavo Cd Player 1.0 ");
    setWindowIcon(window::globeIcon());
    // A fixed single border: a close box, no minimise or maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, LightGrey);
    setPalette(grey);
    setAutoFillBackground(true);
    createControls();
    createMenus();
    pressWithEnter(this);
    // The client area has a fixed size, and SetFixedSize holds the window at its size hint, so the
    // window cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connectHandlers();
    ReportUntrapped([this] { Form_Load(); });
}

cdplayer::~cdplayer()
{
    // Does nothing when no mixer was opened.
    MIXER_Close();
}

void cdplayer::createControls()
{
    auto* client = new QWidget(this);
    client->setObjectName("client");
    // All controls are placed inside this fixed 5130 by 3585 twips area.
    client->setFixedSize(window::twips(5130, this), window::twips(3585, this));
    setCentralWidget(client);

    Frame1 = frame(client, "CD Player", 120, 120, 4935, 1335);
    lblDevice = label(Frame1, "lblDevice", 360, 360, 1605, 315);
    cmdDeviceCDPlayer = pictureButton(Frame1, window::discInDriveIcon(), "CD Player", 2160, 240);
    cmdDeviceWave = pictureButton(Frame1, window::beamedNotesIcon(), "Wave", 2640, 240);
    cmdDeviceMidi = pictureButton(Frame1, window::singleNoteIcon(), "Midi", 3120, 240);
    cmdStop = pictureButton(Frame1, window::lightningIcon(), "Stop", 3600, 240);
    cmdExit = pictureButton(Frame1, window::noEntryIcon(), "Exit", 4080, 240);
    MMControl1 = new platform::MediaControl(Frame1);
    place(MMControl1, 360, 840, 4335, 420);
    MMControl1->setAccessibleName("Media control");
    // The button is hidden, so it cannot be clicked on screen, but its clicked signal is still
    // connected to cmdCDLoad_Click.
    cmdcdLoad = new QPushButton("Command1", Frame1);
    place(cmdcdLoad, 4440, 840, 615, 255);
    cmdcdLoad->hide();

    Frame2 = frame(client, "Track Information :", 120, 1560, 4935, 1935);
    lblDuration = label(Frame2, "Duration Of Track :", 120, 480, 1665, 255);
    lblDurationValue = label(Frame2, "lblDurationValue", 2040, 480, 1095, 165);
    lbltimerun = label(Frame2, "Time Run :", 120, 840, 1095, 255);
    txtTimeRun = new QLineEdit(Frame2);
    // Frameless, read-only and on the grey base, so the time reads like the labels around it.
    txtTimeRun->setFrame(false);
    txtTimeRun->setReadOnly(true);
    setFontWhenShown(txtTimeRun, boldFont(8.25));
    txtTimeRun->setAccessibleName("Time Run");
    {
        QPalette p = txtTimeRun->palette();
        p.setColor(QPalette::Base, LightGrey);
        txtTimeRun->setPalette(p);
    }
    place(txtTimeRun, 1320, 840, 975, 285);
    lbltrackno = label(Frame2, "Track No.", 2280, 840, 1095, 255);
    // The label paints no background of its own, so the frame shows through it.
    lbltrackno->setAttribute(Qt::WA_TranslucentBackground);
    lbltrackno->setAutoFillBackground(false);
    cboTrack = new QComboBox(Frame2);
    cboTrack->setEditable(true);
    // Typed text is never added as an item; the handler is connected to activated, which reports
    // an item the user chose.
    cboTrack->setInsertPolicy(QComboBox::NoInsert);
    setFontWhenShown(cboTrack, boldFont(8.25));
    cboTrack->setEditText("Combo1");
    {
        QPalette p = cboTrack->palette();
        p.setColor(QPalette::Base, LightGrey);
        p.setColor(QPalette::Button, LightGrey);
        cboTrack->setPalette(p);
    }
    place(cboTrack, 3360, 840, 645, 315);
    cboTrack->setAccessibleName("Track No.");
    // Ties the caption to the combo box for accessibility.
    lbltrackno->setBuddy(cboTrack);
    lblTotalTrack = label(Frame2, "Total tracks:", 120, 1200, 1635, 255);
    lblvolume = label(Frame2, "Volume", 120, 1560, 735, 255);
    prgVolume = new platform::ProgressBar(Frame2);
    prgVolume->setToolTip("Volume");
    prgVolume->setAccessibleName("Volume");
    // Only the minimum is set here; CD_ShowVolume scales the level to whatever prgVolume->Max()
    // is.
    prgVolume->setMin(0);
    place(prgVolume, 1080, 1560, 1695, 195);
    cmdVolDec = volumeButton(Frame2, "-", 2880, 1560, 495, 210);
    cmdVolInc = volumeButton(Frame2, "+", 3480, 1560, 495, 225);
    cmdVolDec->setAccessibleName("Volume down");
    cmdVolInc->setAccessibleName("Volume up");
    window::exposeAsReadout(lblDevice, "Device");
    window::exposeAsReadout(lblDurationValue, "Duration Of Track");
    window::exposeAsReadout(lblTotalTrack, "Total tracks");

    // Each control gets its member's name as its object name; the helper functions set none.
    const std::pair<QObject*, const char*> names[] = {
        {Frame1, "Frame1"}, {lblDevice, "lblDevice"}, {cmdDeviceCDPlayer, "cmdDeviceCDPlayer"},
        {cmdDeviceWave, "cmdDeviceWave"}, {cmdDeviceMidi, "cmdDeviceMidi"}, {cmdStop, "cmdStop"},
        {cmdExit, "cmdExit"}, {MMControl1, "MMControl1"}, {cmdcdLoad, "cmdcdLoad"}, {Frame2, "Frame2"},
        {lblDuration, "lblDuration"}, {lblDurationValue, "lblDurationValue"}, {lbltimerun, "lbltimerun"},
        {txtTimeRun, "txtTimeRun"}, {lbltrackno, "lbltrackno"}, {cboTrack, "cboTrack"},
        {lblTotalTrack, "lblTotalTrack"}, {lblvolume, "lblvolume"}, {prgVolume, "prgVolume"},
        {cmdVolDec, "cmdVolDec"}, {cmdVolInc, "cmdVolInc"}};
    for (const auto& [object, name] : names) object->setObjectName(name);
}

void cdplayer::createMenus()
{
    // The "&" marks the Alt shortcut letter of each menu and item.
    file = menuBar()->addMenu("&File");
    file->setObjectName("file");
    exit = file->addAction("&Exit");
    exit->setObjectName("exit");
    help = menuBar()->addMenu("&Help");
    help->setObjectName("help");
    About = help->addAction("&About");
    About->setObjectName("About");
}

// The five media control events that carry a Cancel flag go through guardedCancel; every other
// event goes through guarded.
void cdplayer::connectHandlers()
{
    using MC = platform::MediaControl;
    connect(cmdDeviceCDPlayer, &QPushButton::clicked, this, guarded(this, &cdplayer::cmdDeviceCDPlayer_Click));
    connect(cmdDeviceWave, &QPushButton::clicked, this, guarded(this, &cdplayer::cmdDeviceWave_Click));
    connect(cmdDeviceMidi, &QPushButton::clicked, this, guarded(this, &cdplayer::cmdDeviceMidi_Click));
    connect(cmdStop, &QPushButton::clicked, this, guarded(this, &cdplayer::cmdStop_Click));
    connect(cmdExit, &QPushButton::clicked, this, guarded(this, &cdplayer::cmdExit_Click));
    connect(cmdcdLoad, &QPushButton::clicked, this, guarded(this, &cdplayer::cmdCDLoad_Click));
    // activated fires on the user's choice, not when code changes the current item.
    connect(cboTrack, &QComboBox::activated, this, guarded(this, &cdplayer::cbotrack_click));
    connect(cmdVolDec, &QPushButton::clicked, this, guarded(this, &cdplayer::cmdVolDec_Click));
    connect(cmdVolInc, &QPushButton::clicked, this, guarded(this, &cdplayer::cmdVolInc_Click));
    connect(exit, &QAction::triggered, this, guarded(this, &cdplayer::exit_Click));
    connect(About, &QAction::triggered, this, guarded(this, &cdplayer::About_Click));
    connect(MMControl1, &MC::PrevClick, this, guardedCancel(this, &cdplayer::mmControl1_PrevClick));
    connect(MMControl1, &MC::PlayClick, this, guardedCancel(this, &cdplayer::mmControl1_PlayClick));
    connect(MMControl1, &MC::PauseClick, this, guardedCancel(this, &cdplayer::mmControl1_PauseClick));
    connect(MMControl1, &MC::StopClick, this, guardedCancel(this, &cdplayer::mmControl1_StopClick));
    connect(MMControl1, &MC::EjectClick, this, guardedCancel(this, &cdplayer::mmControl1_EjectClick));
    connect(MMControl1, &MC::NextCompleted, this, guarded(this, &cdplayer::mmControl1_NextCompleted));
    connect(MMControl1, &MC::PrevCompleted, this, guarded(this, &cdplayer::mmControl1_PrevCompleted));
    connect(MMControl1, &MC::StatusUpdate, this, guarded(this, &cdplayer::MMControl1_StatusUpdate));
    connect(MMControl1, &MC::Failure, this, guarded(this, &cdplayer::mmControl1_Failure));
}

void cdplayer::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show moves the window; later shows leave it where the user put it.
    if (placedAtCorner_) return;
    placedAtCorner_ = true;
    // A window manager places the frame only once the window is mapped: put it in the corner then.
    QTimer::singleShot(0, this, [this] {
        // With no screen, an empty rectangle's top-left corner puts the window at (0, 0).
        const QRect screen = this->screen() ? this->screen()->geometry() : QRect();
        move(screen.topLeft());
    });
}

void cdplayer::closeEvent(QCloseEvent* event)
{
    Bool16 Cancel = platform::False16;
    // Form_QueryUnload may set Cancel to keep the window open; if it throws, Cancel keeps False16
    // and the window closes.
    ReportUntrapped([&] { Form_QueryUnload(Cancel, 0); });
    if (Cancel)
        event->ignore();
    else
        event->accept();
}
