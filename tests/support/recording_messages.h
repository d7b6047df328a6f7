#pragma once

#include "common/window_interfaces.h"

#include <QList>
#include <QStringList>

// A MessageHost that answers every box with OK at once and keeps what it was asked to show.
class RecordingMessages final : public MessageHost
{
public:
    struct Shown
    {
        QString text, title;
        MsgIcon icon;
        MsgButtons buttons;
    };
    MsgAnswer message(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons) override
    {
        shown.append({text, title, icon, buttons});
        return MsgAnswer::Ok;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const Shown& box : shown)
            out.append(box.text);
        return out;
    }
    QList<Shown> shown;
};
