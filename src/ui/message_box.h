#pragma once

#include "common/window_interfaces.h"

#include <QList>
#include <QString>

#include <optional>

class QWidget;

// Every message box of the program goes through here. Tests queue answers: a queued answer is returned at
// once instead of showing the box, and the box is recorded.
class MessageBox
{
public:
    struct Shown
    {
        QString text;
        QString title;
        MsgIcon icon;
        MsgButtons buttons;
    };

    static MsgAnswer show(QWidget* parent, const QString& text, const QString& title, MsgIcon icon,
                          MsgButtons buttons = MsgButtons::Ok);

    static void setNextAnswer(MsgAnswer answer);
    static QList<Shown> takeShown();
    static void reset();
};

// The MessageHost of the windows.
class WidgetMessageHost final : public MessageHost
{
public:
    explicit WidgetMessageHost(QWidget* parent = nullptr) : m_parent(parent) {}
    MsgAnswer message(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons) override
    {
        return MessageBox::show(m_parent, text, title, icon, buttons);
    }

private:
    QWidget* m_parent;
};
