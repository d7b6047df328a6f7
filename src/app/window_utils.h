#pragma once

#include <QPointer>
#include <QString>

class QWidget;

// A window found by FindWindowByPattern: one of the program's own widgets, or another client's window.
struct FoundWindow
{
    QPointer<QWidget> widget;
    quintptr nativeId = 0;
    QString title;

    explicit operator bool() const { return widget || nativeId != 0; }
};

// The first direct child of `start` whose title and class name match the patterns ("*" wildcards,
// case-sensitive). With no start window the candidates are all top-level windows, visible or hidden: the
// program's own, then, where the window system allows it, every other client's.
FoundWindow FindWindowByPattern(QWidget* start, const QString& titlePattern, const QString& classPattern);

// Brings the top-level window titled exactly `title` to the front, restored to its normal size. Does nothing
// when there is none.
void ActivateWindowByTitle(const QString& title);

// Opens a file, web address or "mailto:" address with the user's default handler. When the handler refuses
// it, shows "Error jumping to:" with the target. An empty target does nothing.
void OpenDocument(const QString& target);

// The text OpenDocument shows on failure, directly followed by the target.
inline constexpr char16_t kErrorJumpingTo[] = u"Error jumping to:";
