// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/readout_accessible.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QVariant>

namespace window {

namespace {
constexpr const char* ReadoutProperty = "readout";

// A label read as static text whose characters are its caption.
class ReadoutAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReadoutAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }

    using QAccessibleWidget::text;  // the name and description, beside the characters below
    QString text(int startOffset, int endOffset) const override
    {
        return caption().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(caption().size()); }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        (void)offset;
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // Nothing to select, no cursor, no geometry per character.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}

private:
    QString caption() const { return static_cast<const QLabel*>(object())->text(); }
};

// Qt's accessibility layer owns and deletes what a factory returns.
QAccessibleInterface* readoutFactory(const QString& className, QObject* object)
{
    (void)className;
    auto* label = qobject_cast<QLabel*>(object);
    if (label && label->property(ReadoutProperty).toBool()) return new ReadoutAccessible(label);
    return nullptr;
}
}  // namespace

void exposeAsReadout(QLabel* label, const QString& name)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(readoutFactory);
        return true;
    }();
    (void)factoryInstalled;
    label->setProperty(ReadoutProperty, true);
    label->setAccessibleName(name);
    // A label announces its caption when it is made, so a plain interface may already be cached for it.
    QAccessibleInterface* current = QAccessible::queryAccessibleInterface(label);
    if (current && !current->textInterface()) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
}

}  // namespace window
