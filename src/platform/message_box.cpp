/*
 * Shows a message to the user: MsgBox puts in the application title when none is given, then hands
 * the record to the installed presenter, or, with none installed, shows a modal box with an OK
 * button.
 */
#include "platform/message_box.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {
// Empty until setMessagePresenter fills it; setting it empty again brings back the modal box.
MessagePresenter& presenter()
{
    static MessagePresenter p;
    return p;
}

void showModal(const MessageRecord& record)
{
    QMessageBox box(record.style == MsgBoxStyle::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
                    record.title, record.text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}
}  // namespace

QString applicationTitle() { return QStringLiteral("Mavo Cd Player"); }

void MsgBox(const QString& text, MsgBoxStyle style, const QString& title)
{
    const MessageRecord record{text, title.isEmpty() ? applicationTitle() : title, style};
    if (presenter())
        presenter()(record);
    else
        showModal(record);
}

void setMessagePresenter(MessagePresenter p) { presenter() = std::move(p); }

}  // namespace platform
