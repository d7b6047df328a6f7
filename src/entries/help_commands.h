#pragma once

#include <QStringList>

class QWidget;

// The help: our own HTML help file from the install folder, shown in the program's help window at a topic.
// Topic 1000 is the contents.
void showHelpTopic(QWidget* parent, int topic);

// Opens the release notes in the user's text editor: each candidate command is started in turn with the
// notes' path, until one starts. When none does, says so in a box.
QStringList releaseNotesEditors();
bool openReleaseNotes(QWidget* parent, const QStringList& editors = releaseNotesEditors());

inline constexpr char16_t kNoEditorMessage[] = u"Error: Can't locate Notepad.exe.";
