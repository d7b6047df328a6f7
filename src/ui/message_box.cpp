/*
 * Routes every message box through QMessageBox. It maps the program's icon and button sets onto
 * Qt's, and maps the clicked Qt button back to an MsgAnswer. Two static lists make boxes
 * scriptable. While queued answers remain, show records the box and returns the oldest answer
 * without opening a window. takeShown hands over the record and empties it, and reset empties both
 * lists.
 */
#include "ui/message_box.h"

#include <QMessageBox>

namespace {

QList<MsgAnswer>& queuedAnswers()
{
    static QList<MsgAnswer> answers;
    return answers;
}

QList<MessageBox::Shown>& shownBoxes()
{
    static QList<MessageBox::Shown> shown;
    return shown;
}

// Each button set becomes its Qt buttons, for example OkCancel gives Ok | Cancel. A value outside
// the enum falls back to Ok alone.
QMessageBox::StandardButtons standardButtons(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return QMessageBox::Ok;
    case MsgButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case MsgButtons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon boxIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::None:
        return QMessageBox::NoIcon;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Exclamation:
        // Exclamation has no Qt icon of that name; Warning stands in for it.
        return QMessageBox::Warning;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// Buttons with no answer of their own, Cancel included, fall to the default branch, which picks by
// button set. Example: Cancel on an OkCancel box gives Cancel, and Escape on a YesNo box gives No.
MsgAnswer answerOf(int button, MsgButtons buttons)
{
    switch (button) {
    case QMessageBox::Ok:
        return MsgAnswer::Ok;
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Retry:
        return MsgAnswer::Retry;
    case QMessageBox::Abort:
        return MsgAnswer::Abort;
    case QMessageBox::Ignore:
        return MsgAnswer::Ignore;
    default:
        // Closed with Escape or the close box: the box's way out.
        return buttons == MsgButtons::Ok      ? MsgAnswer::Ok
               : buttons == MsgButtons::YesNo ? MsgAnswer::No
                                              : MsgAnswer::Cancel;
    }
}

} // namespace

MsgAnswer MessageBox::show(QWidget* parent, const QString& text, const QString& title, MsgIcon icon,
                           MsgButtons buttons)
{
    // Answers are used first in, first out, one per box; once the queue is empty, real boxes
    // appear again.
    if (!queuedAnswers().isEmpty()) {
        shownBoxes().append({text, title, icon, buttons});
        return queuedAnswers().takeFirst();
    }
    // Texts may break lines with a carriage return alone; show it as a line break.
    QString shownText = text;
    shownText.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QMessageBox box(boxIcon(icon), title, shownText, standardButtons(buttons), parent);
    // Plain text keeps a "<" in a message from being read as markup.
    box.setTextFormat(Qt::PlainText);
    return answerOf(box.exec(), buttons);
}

void MessageBox::setNextAnswer(MsgAnswer answer)
{
    queuedAnswers().append(answer);
}

QList<MessageBox::Shown> MessageBox::takeShown()
{
    // exchange returns the record and leaves an empty list in its place.
    return std::exchange(shownBoxes(), {});
}

void MessageBox::reset()
{
    queuedAnswers().clear();
    shownBoxes().clear();
}
