#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

class QFont;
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

// The commands tried, in order, to open a text file in the user's text editor: the desktop's opener first,
// then common editors for desktops that have none.
QStringList textEditorCommands();

// Starts the first of `editors` that starts with the file's path as its one argument, without waiting for it.
// When none starts, says so in a box ("Error: Can't locate Notepad.exe.", the program's message for a
// missing text editor) and returns false.
bool OpenInTextEditor(QWidget* parent, const QString& path, const QStringList& editors = textEditorCommands());

inline constexpr char16_t kNoEditorMessage[] = u"Error: Can't locate Notepad.exe.";

// The program's windows are set in Tahoma 8.25; where Tahoma is not installed, the desktop's sans serif at
// the same size.
QFont programFont();
